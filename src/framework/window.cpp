#include "framework/window.h"

#include "framework/control_factory.h"
#include "framework/menu_item.h"
#include "framework/rect_control.h"
#include "framework/set_properties.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>

namespace framework
{

namespace
{
QList<Window *> &openWindowList()
{
    static QList<Window *> windows;
    return windows;
}
} // namespace

Window::Window(const char *className) : m_className(className), m_content(new QWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->installEventFilter(this);
    setCentralWidget(m_content);
    openWindowList().append(this);
}

Window::~Window()
{
    forget();
}

void Window::forget()
{
    openWindowList().removeAll(this);
}

QList<Window *> Window::openWindows()
{
    return openWindowList();
}

Window *Window::GetImplicitWindow(const char *className)
{
    for (Window *window : openWindowList()) {
        if (qstrcmp(window->className(), className) == 0)
            return window;
    }
    return nullptr;
}

void Window::Construct()
{
    Layout();
    CreateControls();
    for (const QString &name : std::as_const(m_controlOrder)) {
        if (Control *control = asControl(m_controls.value(name)))
            control->raiseVoidEvent(QStringLiteral("Open"));
    }
    AddMenuHandlers();
    if (m_design.visible)
        Show();
}

void Window::Show()
{
    if (!isVisible() && m_design.placement == 2) {
        // Centred over the window the user was working in.
        QWidget *over = QApplication::activeWindow();
        if (over == this || over == nullptr) {
            for (Window *window : openWindowList()) {
                if (window != this && window->isVisible()) {
                    over = window;
                    break;
                }
            }
        }
        adjustSize();
        const QRect area =
            over != nullptr && over != this ? over->frameGeometry() : screen()->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

void Window::AddControl(const QString &name, QWidget *control)
{
    control->setParent(m_content);
    control->setObjectName(name);
    if (!m_controls.contains(name))
        m_controlOrder.append(name);
    m_controls.insert(name, control);
}

void Window::CreateControl(const char *controlClass, const QString &name, const QByteArray &block)
{
    RectControl *control = checkNil(NewControl(controlClass), controlClass);
    AddControl(name, control->widget());
    auto *registered = dynamic_cast<RectControl *>(asControl(ControlByName(name)));
    SetProperties(checkNil(registered, "control"), block);
}

QWidget *Window::ControlByName(const QString &name) const
{
    QWidget *control = m_controls.value(name);
    if (control == nullptr)
        throw NilObjectException(
            QStringLiteral("no control named %1 in %2").arg(name, QLatin1StringView(m_className)));
    return control;
}

void Window::AddMenuHandler(const QString &itemName, std::function<bool()> handler)
{
    m_menuHandlers.insert(itemName, std::move(handler));
}

std::function<bool()> Window::menuHandler(const QString &itemName) const
{
    return m_menuHandlers.value(itemName);
}

void Window::SetMenuBar(MenuItem *bar)
{
    m_menuBar = bar;
    auto *view = new QMenuBar(this);
    for (int i = 0; i < bar->Count(); ++i)
        view->addMenu(bar->Item(i)->menu());
    setMenuBar(view); // the view is the window's; the menus and actions stay the bar's
    m_menuBarView = view;
    // F10 opens the first menu, as on most desktops; the arrow keys then go from menu to menu.
    auto *openMenus = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(openMenus, &QShortcut::activated, view, [view] {
        if (!view->actions().isEmpty())
            view->setActiveAction(view->actions().first());
    });
}

void Window::ApplyDesign(const Design &design)
{
    m_design = design;
    m_reference = QSize(design.width, design.height);
    // A platform shows the application's name in place of an empty title; a blank one shows none.
    setWindowTitle(design.title.isEmpty() ? QStringLiteral(" ") : design.title);
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (design.closeButton)
        flags |= Qt::WindowCloseButtonHint;
    if (design.minimizeButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (design.maximizeButton && design.resizeable)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    applySize();
}

void Window::SetHeight(int height)
{
    m_design.height = height;
    applySize();
}

void Window::applySize()
{
    if (!m_design.resizeable) {
        m_content->setFixedSize(m_design.width, m_design.height);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    } else {
        layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        m_content->setMinimumSize(m_design.minWidth, m_design.minHeight);
        m_content->setMaximumSize(m_design.maxWidth, m_design.maxHeight);
        const int menuHeight = m_menuBarView != nullptr ? m_menuBarView->sizeHint().height() : 0;
        resize(m_design.width, m_design.height + menuHeight);
    }
    m_content->resize(m_design.width, m_design.height);
    layoutLockedControls();
}

void Window::layoutLockedControls()
{
    const int dx = m_content->width() - m_reference.width();
    const int dy = m_content->height() - m_reference.height();
    for (const QString &name : std::as_const(m_controlOrder)) {
        QWidget *widget = m_controls.value(name);
        Control *control = asControl(widget);
        if (control == nullptr || !(control->lockRight || control->lockBottom))
            continue;
        QRect r = control->designRect;
        if (control->lockRight) {
            if (control->lockLeft)
                r.setWidth(qMax(0, r.width() + dx));
            else
                r.moveLeft(r.left() + dx);
        }
        if (control->lockBottom) {
            if (control->lockTop)
                r.setHeight(qMax(0, r.height() + dy));
            else
                r.moveTop(r.top() + dy);
        }
        QWidget *parent = widget->parentWidget();
        if (parent != nullptr && parent != m_content)
            r.translate(-parent->mapTo(m_content, QPoint(0, 0)));
        widget->setGeometry(r);
    }
}

void Window::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        forget();
        emit closed();
    }
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        layoutLockedControls();
    return QMainWindow::eventFilter(watched, event);
}

void SetProperties(Window *window, const QByteArray &block)
{
    Window::Design design = window->design();
    for (const PropertyRecord &record : DecodePropertyBlock(block, WindowSchema())) {
        const QByteArray &name = record.name;
        const auto integer = [&] { return std::get<qint32>(record.value); };
        const auto boolean = [&] { return std::get<bool>(record.value); };
        if (name == "Placement")
            design.placement = integer();
        else if (name == "Width")
            design.width = integer();
        else if (name == "Height")
            design.height = integer();
        else if (name == "MinWidth")
            design.minWidth = integer();
        else if (name == "MinHeight")
            design.minHeight = integer();
        else if (name == "MaxWidth")
            design.maxWidth = integer();
        else if (name == "MaxHeight")
            design.maxHeight = integer();
        else if (name == "Title")
            design.title = std::get<QString>(record.value);
        else if (name == "Visible")
            design.visible = boolean();
        else if (name == "CloseButton")
            design.closeButton = boolean();
        else if (name == "Resizeable")
            design.resizeable = boolean();
        else if (name == "MaximizeButton")
            design.maximizeButton = boolean();
        else if (name == "MinimizeButton")
            design.minimizeButton = boolean();
        // Frame, Composite, HasBackColor, BackColor, FullScreen, MenuBarVisible, LiveResize,
        // BalloonHelp and MacProcID are read but change nothing here.
    }
    window->ApplyDesign(design);
}

} // namespace framework
