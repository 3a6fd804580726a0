#include "framework/application.h"

#include "framework/desktop_services.h"
#include "framework/menu_item.h"
#include "framework/runtime_exception.h"
#include "framework/unhandled_exception.h"
#include "framework/window.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>

namespace framework
{

namespace
{
Application *g_appObject = nullptr;

// The Edit items act on the focused text field by name: all of them on a writable field, Copy
// and Select All on a read-only one.
bool editAvailable(const QString &name, QWidget *focus)
{
    bool writable = false;
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        writable = !line->isReadOnly();
    else if (auto *edit = qobject_cast<QTextEdit *>(focus))
        writable = !edit->isReadOnly();
    else
        return false;
    if (name == QLatin1String("EditCopy") || name == QLatin1String("EditSelectAll"))
        return true;
    return writable && (name == QLatin1String("EditUndo") || name == QLatin1String("EditCut") ||
                        name == QLatin1String("EditPaste") || name == QLatin1String("EditClear"));
}

bool runEdit(const QString &name, QWidget *focus)
{
    if (!editAvailable(name, focus))
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        if (name == QLatin1String("EditUndo"))
            line->undo();
        else if (name == QLatin1String("EditCut"))
            line->cut();
        else if (name == QLatin1String("EditCopy"))
            line->copy();
        else if (name == QLatin1String("EditPaste"))
            line->paste();
        else if (name == QLatin1String("EditClear"))
            line->del();
        else
            line->selectAll();
        return true;
    }
    auto *edit = qobject_cast<QTextEdit *>(focus);
    if (name == QLatin1String("EditUndo"))
        edit->undo();
    else if (name == QLatin1String("EditCut"))
        edit->cut();
    else if (name == QLatin1String("EditCopy"))
        edit->copy();
    else if (name == QLatin1String("EditPaste"))
        edit->paste();
    else if (name == QLatin1String("EditClear"))
        edit->textCursor().removeSelectedText();
    else
        edit->selectAll();
    return true;
}

Window *frontmostWindow()
{
    return qobject_cast<Window *>(QApplication::activeWindow());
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

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
    connect(this, &QApplication::focusChanged, this, &Application::EnableMenuItems);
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

void Application::HandleEscapedException(const QString &description)
{
    if (!m_exceptionReported) {
        m_exceptionReported = true;
        ReportUnhandledException(description);
    }
    exit(1);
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
    if (Window *window = frontmostWindow()) {
        if (auto handler = window->menuHandler(name); handler && handler())
            return;
    }
    if (auto handler = menuHandler(name); handler && handler())
        return;
    if (runEdit(name, focusWidget()))
        return;
    item->DoOwnAction();
}

void Application::EnableMenuItems()
{
    if (m_menuBar == nullptr)
        return;
    Window *window = frontmostWindow();
    QWidget *focus = focusWidget();
    std::function<void(MenuItem *)> update = [&](MenuItem *item) {
        for (int i = 0; i < item->Count(); ++i) {
            MenuItem *child = item->Item(i);
            bool enabled = true;
            if (child->Count() == 0 && !child->isSeparator() && child->AutoEnable()) {
                const QString name = child->Name();
                enabled = qstrcmp(child->className(), "QuitMenuItem") == 0 ||
                          (window && window->menuHandler(name)) || menuHandler(name) ||
                          editAvailable(name, focus);
            }
            child->action()->setEnabled(enabled);
            update(child);
        }
    };
    update(m_menuBar);
}

void Application::SetMouseCursor(MouseCursor cursor)
{
    Desktop().SetMouseCursor(cursor);
}

} // namespace framework
