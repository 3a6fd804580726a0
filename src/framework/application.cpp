#include "framework/application.h"

#include "framework/desktop_services.h"
#include "framework/edit_commands.h"
#include "framework/menu_item.h"
#include "framework/runtime_exception.h"
#include "framework/unhandled_exception.h"
#include "framework/window.h"

#include <QAction>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>

namespace framework
{

namespace
{
Application *g_appObject = nullptr;

Window *FrontmostWindow()
{
    return qobject_cast<Window *>(QApplication::activeWindow());
}

// The Edit item of the bar whose shortcut is `keys`, or nullptr.
MenuItem *EditItemWithShortcut(MenuItem *bar, const QKeySequence &keys)
{
    if (bar == nullptr)
        return nullptr;
    return bar->FindItem([&keys](const MenuItem &item) {
        return IsEditCommand(item.Name()) && !item.action()->shortcut().isEmpty() &&
               item.action()->shortcut() == keys;
    });
}
} // namespace

void RegisterAppObject(Application *application)
{
    g_appObject = application;
}

Application *GetAppObject()
{
    return g_appObject;
}

Application *AppObject()
{
    return CheckNil(g_appObject, "application object");
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
    installEventFilter(this); // every object's events: text fields' focus and keys
    connect(this, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { followFocus(now); });
    // Paste depends on what the clipboard holds.
    connect(clipboard(), &QClipboard::dataChanged, this, &Application::EnableMenuItems);
}

Application::~Application()
{
    if (g_appObject == this)
        g_appObject = nullptr;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleEscapedException(DescribeCurrentException());
    }
    return false;
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
        return keepSelectionForMenuBar(watched, static_cast<QFocusEvent *>(event));
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        return routeEditKey(watched, static_cast<QKeyEvent *>(event));
    default:
        return QApplication::eventFilter(watched, event);
    }
}

// A line edit drops its selection whenever the focus leaves it except for a pop-up. The menu bar
// takes the focus when a menu is opened from the keyboard, and the Edit items must still find
// the selection then, so for the line edit that is a pop-up too.
bool Application::keepSelectionForMenuBar(QObject *watched, QFocusEvent *event)
{
    auto *line = qobject_cast<QLineEdit *>(watched);
    if (line == nullptr || event->reason() != Qt::MenuBarFocusReason)
        return false;
    QFocusEvent asPopup(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(line, &asPopup);
    return true;
}

// The shortcuts of the Edit items, typed in a text field, choose the items: they act exactly
// when the items are enabled and do what the items do, instead of the field's own handling of
// the same keys (which, for one, pastes an empty clipboard over the selection).
bool Application::routeEditKey(QObject *watched, QKeyEvent *event)
{
    // Only in the field the items act on; any other keeps its own handling.
    if (!watched->isWidgetType() || !IsTextField(static_cast<QWidget *>(watched)) ||
        watched != EditTarget())
        return false;
    MenuItem *item = EditItemWithShortcut(m_menuBar, QKeySequence(event->keyCombination()));
    if (item == nullptr)
        return false;
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        EnableMenuItems();
        if (item->action()->isEnabled())
            item->action()->trigger();
    }
    return true;
}

void Application::HandleEscapedException(const QString &description)
{
    // One report a run. The report's box runs events: one that fails meanwhile must not close
    // it before it is read; the run ends once it is.
    if (m_exceptionReported)
        return;
    m_exceptionReported = true;
    ReportUnhandledException(description);
    exit(1);
}

MenuItem *Application::MenuBar() const
{
    return m_menuBar;
}

void Application::SetMenuBar(MenuItem *bar)
{
    m_menuBar = bar;
    if (bar != nullptr)
        connectItems(bar);
    EnableMenuItems();
}

void Application::connectItems(MenuItem *item)
{
    connect(item, &MenuItem::chosen, this, &Application::HandleMenuCommand, Qt::UniqueConnection);
    if (item->Count() > 0)
        connect(item->menu(), &QMenu::aboutToShow, this, &Application::EnableMenuItems,
                Qt::UniqueConnection);
    for (int i = 0; i < item->Count(); ++i)
        connectItems(item->Item(i));
}

void Application::AddMenuHandler(const QString &itemName, std::function<bool()> handler)
{
    m_menuHandlers.insert(itemName, std::move(handler));
    EnableMenuItems();
}

std::function<bool()> Application::menuHandler(const QString &itemName) const
{
    return m_menuHandlers.value(itemName);
}

void Application::HandleMenuCommand(MenuItem *item)
{
    const QString name = item->Name();
    if (Window *window = FrontmostWindow()) {
        if (auto handler = window->menuHandler(name); handler && handler())
            return;
    }
    if (auto handler = menuHandler(name); handler && handler())
        return;
    if (RunEditCommand(name, EditTarget()))
        return;
    item->DoOwnAction();
}

void Application::EnableMenuItems()
{
    if (m_menuBar == nullptr)
        return;
    Window *window = FrontmostWindow();
    QWidget *target = EditTarget();
    std::function<void(MenuItem *)> update = [&](MenuItem *item) {
        for (int i = 0; i < item->Count(); ++i) {
            MenuItem *child = item->Item(i);
            bool enabled = true;
            if (child->Count() == 0 && !child->isSeparator() && child->AutoEnable()) {
                const QString name = child->Name();
                enabled = qstrcmp(child->className(), "QuitMenuItem") == 0 ||
                          (window && window->menuHandler(name)) || menuHandler(name) ||
                          CanRunEditCommand(name, target);
            }
            child->action()->setEnabled(enabled);
            update(child);
        }
    };
    update(m_menuBar);
}

// Opening a menu from the keyboard (Alt and a mnemonic, or Alt alone) gives the focus to the menu
// bar, and a menu may take it while it is open; the Edit items still mean the field the user was
// typing in. Any other widget that takes the focus ends that.
void Application::followFocus(QWidget *now)
{
    if (IsTextField(now))
        setEditTarget(now);
    else if (now != nullptr && qobject_cast<QMenuBar *>(now) == nullptr &&
             qobject_cast<QMenu *>(now) == nullptr)
        setEditTarget(nullptr);
    EnableMenuItems();
}

void Application::setEditTarget(QWidget *field)
{
    if (field == m_editTarget)
        return;
    for (const QMetaObject::Connection &connection : m_editTargetConnections)
        disconnect(connection);
    m_editTargetConnections.clear();
    m_editTarget = field;
    // The items follow the field's text, selection and undo state while it is the target, so
    // that their shortcuts are live exactly when the items are.
    const auto refresh = [this] { EnableMenuItems(); };
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        m_editTargetConnections << connect(line, &QLineEdit::textChanged, this, refresh)
                                << connect(line, &QLineEdit::selectionChanged, this, refresh);
    } else if (auto *edit = qobject_cast<QTextEdit *>(field)) {
        m_editTargetConnections << connect(edit, &QTextEdit::textChanged, this, refresh)
                                << connect(edit, &QTextEdit::selectionChanged, this, refresh)
                                << connect(edit, &QTextEdit::undoAvailable, this, refresh);
    }
}

QWidget *Application::EditTarget() const
{
    QWidget *field = m_editTarget;
    if (field == nullptr || !field->isVisible() || !field->isEnabled() ||
        field->window() != activeWindow())
        return nullptr;
    return field;
}

QString Application::Title() const
{
    return MessageTitle();
}

void Application::SetTitle(const QString &title)
{
    SetMessageTitle(title);
}

void Application::SetMouseCursor(MouseCursor cursor)
{
    Desktop().SetMouseCursor(cursor);
}

} // namespace framework
