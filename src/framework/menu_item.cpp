/*
 * Builds menu items around Qt actions. Each item owns a QAction and, created only when it gets its
 * first child, a QMenu whose menu action then stands for the item. Both actions carry a property
 * pointing back to the item, so fromAction can map whatever a menu returned to its MenuItem.
 * Triggering the item's own action emits chosen with the item.
 */
#include "framework/menu_item.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace framework
{

namespace
{
const char *const kItemProperty = "framework_menu_item";

// Only a leading "Cmd+" is rewritten: "Cmd+Q" becomes "Ctrl+Q", while "Shift+Cmd+Q" passes on
// unchanged.
QKeySequence ToKeySequence(const QString &shortcut)
{
    // "Cmd+" is the primary modifier: Control here, Command on macOS, which Qt's Ctrl means.
    QString portable = shortcut;
    if (portable.startsWith(QLatin1String("Cmd+")))
        portable.replace(0, 3, QStringLiteral("Ctrl"));
    return QKeySequence(portable, QKeySequence::PortableText);
}
} // namespace

// The action is parented to the item, so it is deleted with it.
MenuItem::MenuItem() : m_action(new QAction(this))
{
    init();
}

MenuItem::MenuItem(const QString &caption) : m_action(new QAction(this))
{
    init();
    SetText(caption);
}

MenuItem::~MenuItem() = default;

void MenuItem::init()
{
    m_action->setProperty(kItemProperty, QVariant::fromValue<QObject *>(this));
    // The shortcut fires from any window of the application, not only the one showing the menu.
    m_action->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_action, &QAction::triggered, this, [this] { emit chosen(this); });
}

void MenuItem::SetText(const QString &text)
{
    m_text = text;
    // A separator keeps its caption "-" as the item's Text but shows none: styles draw the text
    // of a separator action next to its line, as a section title.
    m_action->setText(isSeparator() ? QString() : text);
    // The separator flag is set again on every caption change, so renaming away from "-" makes the
    // item an entry again.
    m_action->setSeparator(isSeparator());
    if (m_menu)
        m_menu->setTitle(text);
}

void MenuItem::SetKeyboardShortcut(const QString &shortcut)
{
    m_shortcut = shortcut;
    m_action->setShortcut(ToKeySequence(shortcut));
}

void MenuItem::Append(MenuItem *child)
{
    // The child's QObject parent becomes this item, which deletes it along with itself.
    child->setParent(this);
    m_children.append(child);
    // The first child creates this item's menu, which changes the action that action() returns
    // from then on.
    menu()->addAction(child->action());
}

MenuItem *MenuItem::FindItem(const std::function<bool(const MenuItem &)> &matches)
{
    if (matches(*this))
        return this;
    for (MenuItem *child : std::as_const(m_children)) {
        if (MenuItem *found = child->FindItem(matches))
            return found;
    }
    return nullptr;
}

MenuItem *MenuItem::Item(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children[index] : nullptr;
}

MenuItem *MenuItem::Child(const QString &name) const
{
    for (MenuItem *child : m_children) {
        if (child->Name() == name)
            return child;
    }
    return nullptr;
}

QAction *MenuItem::action() const
{
    // Once the item has a menu, the menu's action is what parent menus hold, and the plain action
    // no longer appears in a menu.
    return m_menu ? m_menu->menuAction() : m_action;
}

QMenu *MenuItem::menu()
{
    if (!m_menu) {
        // The menu has no parent widget; the unique_ptr alone owns it.
        m_menu = std::make_unique<QMenu>(m_text);
        // Tagged like the plain action so that fromAction also maps a submenu's action back to
        // this item.
        m_menu->menuAction()->setProperty(kItemProperty, QVariant::fromValue<QObject *>(this));
    }
    return m_menu.get();
}

MenuItem *MenuItem::fromAction(QAction *action)
{
    if (action == nullptr)
        return nullptr;
    // An action never tagged by a MenuItem gives a null QObject, and qobject_cast then gives
    // nullptr.
    return qobject_cast<MenuItem *>(action->property(kItemProperty).value<QObject *>());
}

bool QuitMenuItem::DoOwnAction()
{
    QCoreApplication::quit();
    return true;
}

AppleMenuItem::AppleMenuItem()
{
    action()->setMenuRole(QAction::AboutRole);
}

} // namespace framework
