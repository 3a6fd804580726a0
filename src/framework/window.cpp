/*
 * Implements the framework window, whose controls are registered and looked up by name. Every
 * Window joins a process-wide list when it is constructed and leaves it when it is destroyed or
 * when a close is accepted, and the single-instance lookup scans that list by class name.
 * Construct runs the layout and control-creation hooks, raises Open on the controls in
 * registration order, adds menu handlers and shows the window. The design block fixes the window
 * flags and size. Whenever the content area changes size, controls locked to the right or bottom
 * edge move or stretch by the difference from the design size.
 */
#include "framework/window.h"

#include "framework/menu_item.h"
#include "framework/rect_control.h"
#include "framework/set_properties.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace framework
{

namespace
{
QList<Window *> &OpenWindowList()
{
    // A function-local static is built on first use and shared by all windows; it holds plain
    // pointers, which forget() removes.
    static QList<Window *> windows;
    return windows;
}
} // namespace

Window::Window(const char *className) : m_className(className), m_content(new QWidget(this))
{
    // Closing deletes the window, and the destructor then takes it off the list.
    setAttribute(Qt::WA_DeleteOnClose);
    m_content->setObjectName(QStringLiteral("content"));
    // Content resizes reach eventFilter, which re-places the locked controls.
    m_content->installEventFilter(this);
    setCentralWidget(m_content);
    OpenWindowList().append(this);
}

Window::~Window()
{
    // A window already forgotten on close is simply not found again; one destroyed without a close
    // is removed here.
    forget();
}

void Window::forget()
{
    OpenWindowList().removeAll(this);
}

QList<Window *> Window::openWindows()
{
    return OpenWindowList();
}

Window *Window::GetImplicitWindow(const char *className)
{
    // Returns the first match in the list, which keeps the order in which windows were created.
    for (Window *window : OpenWindowList()) {
        if (qstrcmp(window->className(), className) == 0)
            return window;
    }
    return nullptr;
}

void Window::Construct()
{
    Layout();
    CreateControls();
    // Walks m_controlOrder rather than the hash so that Open fires in registration order; widgets
    // that are not Controls are skipped.
    for (const QString &name : std::as_const(m_controlOrder)) {
        if (Control *control = AsControl(m_controls.value(name)))
            control->raiseEvent(Control::Open);
    }
    AddMenuHandlers();
    if (m_design.visible)
        Show();
}

void Window::Show()
{
    // Placement 2 is only applied when the window is not yet visible. For example, a 200 by 100
    // window over a frame at (100,100) that is 400 by 300 has area centre (299,249) and its own
    // centre at (99,49), so it moves to (200,200).
    if (!isVisible() && m_design.placement == 2) {
        // Centred over the window the user was working in.
        QWidget *over = QApplication::activeWindow();
        // When the active window is this one or none, the first other visible window in the list
        // is used instead.
        if (over == this || over == nullptr) {
            for (Window *window : OpenWindowList()) {
                if (window != this && window->isVisible()) {
                    over = window;
                    break;
                }
            }
        }
        // The size is adjusted before it is measured, so that rect() gives the laid-out size used
        // for centring.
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
    // Adding a name again replaces the widget but keeps the name's first place in the order, so no
    // name appears twice.
    if (!m_controls.contains(name))
        m_controlOrder.append(name);
    m_controls.insert(name, control);
}

void Window::CreateDeclaredControls(const QList<ControlDeclaration> &controls,
                                    const QList<EventBinding> &bindings)
{
    // Every binding's control name is checked before any control is made, so a misnamed binding
    // fails with nothing built.
    for (const EventBinding &binding : bindings) {
        if (std::none_of(controls.begin(), controls.end(), [&](const ControlDeclaration &c) {
                return qstrcmp(c.name, binding.control) == 0;
            }))
            throw NilObjectException(QStringLiteral("no control named %1 in %2 for the %3 binding")
                                         .arg(QLatin1StringView(binding.control),
                                              QLatin1StringView(m_className),
                                              QLatin1StringView(binding.event)));
    }
    // Each control is made and given its handlers before the next one is made.
    for (const ControlDeclaration &control : controls) {
        createControl(control);
        for (const EventBinding &binding : bindings) {
            if (qstrcmp(binding.control, control.name) == 0)
                bind(binding);
        }
    }
}

void Window::createControl(const ControlDeclaration &declaration)
{
    const QString name = QString::fromLatin1(declaration.name);
    // The widget is registered and then fetched back by name to reach its RectControl side; a
    // widget that is not a RectControl gives null, which goes to CheckNil before the block is
    // applied.
    AddControl(name, declaration.create()->widget());
    auto *registered = dynamic_cast<RectControl *>(AsControl(ControlByName(name)));
    SetProperties(CheckNil(registered, "control"), declaration.block);
}

void Window::bind(const EventBinding &binding)
{
    QWidget *widget = ControlByName(QString::fromLatin1(binding.control));
    Control *control = CheckNil(AsControl(widget), binding.control);
    // The handler is built for this window, and its control class is checked before installation,
    // so a mismatched handler throws and installs nothing.
    BoundHandler handler = binding.handler(this);
    if (!handler.takes(widget))
        throw IllegalCastException(
            QStringLiteral("the %1 handler of %2 in %3 takes another class of control than %4")
                .arg(QLatin1StringView(binding.event), QLatin1StringView(binding.control),
                     QLatin1StringView(m_className), QLatin1StringView(control->className())));
    control->InstallEventHandler(QString::fromLatin1(binding.event), handler.signature,
                                 std::move(handler.delegate));
}

QWidget *Window::ControlByName(const QString &name) const
{
    QWidget *control = m_controls.value(name);
    // A missing name yields null from value(), which is turned into NilObjectException, so callers
    // never receive null.
    if (control == nullptr)
        throw NilObjectException(
            QStringLiteral("no control named %1 in %2").arg(name, QLatin1StringView(m_className)));
    return control;
}

void Window::AddMenuHandler(const QString &itemName, std::function<bool()> handler)
{
    // Registering the same item name again replaces the earlier handler.
    m_menuHandlers.insert(itemName, std::move(handler));
}

std::function<bool()> Window::menuHandler(const QString &itemName) const
{
    // An unknown item gives an empty std::function, which must be tested before it is called.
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
    // Both the shortcut and the view belong to this window, so the captured pointer lives as long
    // as the connection does.
    connect(openMenus, &QShortcut::activated, view, [view] {
        if (!view->actions().isEmpty())
            view->setActiveAction(view->actions().first());
    });
}

void Window::ApplyDesign(const Design &design)
{
    m_design = design;
    // m_reference is the size the controls' design rectangles were laid out for; locked controls
    // are offset from it.
    m_reference = QSize(design.width, design.height);
    // A platform shows the application's name in place of an empty title; a blank one shows none.
    setWindowTitle(design.title.isEmpty() ? QStringLiteral(" ") : design.title);
    // CustomizeWindowHint shows only the buttons added below, and the maximize button also
    // requires the window to be resizeable.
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
    // Only the design height changes and the reference does not. For example, a reference of 366
    // with SetHeight(218) gives dy = -148 for locked controls.
    m_design.height = height;
    applySize();
}

void Window::applySize()
{
    // A fixed window pins its content to the design size and lets the layout size the window; a
    // resizeable one limits its content and is resized to the design height plus the menu bar's.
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
    // The content is resized and laid out here directly, so that controls are placed at once
    // rather than only when a resize event arrives.
    m_content->resize(m_design.width, m_design.height);
    layoutLockedControls();
}

void Window::layoutLockedControls()
{
    // dx and dy are how far the content has grown past the design size; they are negative when it
    // has shrunk.
    const int dx = m_content->width() - m_reference.width();
    const int dy = m_content->height() - m_reference.height();
    for (const QString &name : std::as_const(m_controlOrder)) {
        QWidget *widget = m_controls.value(name);
        Control *control = AsControl(widget);
        // Controls locked only to the left or top keep the geometry they were given at creation.
        if (control == nullptr || !(control->lockRight || control->lockBottom))
            continue;
        QRect r = control->designRect;
        // Locked to both sides, a control stretches; locked to one side, it moves. Stretching is
        // clamped at zero, so a 140-high rectangle with dy = -148 gets height 0 rather than -8.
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
        // Design rectangles are in content coordinates, so a control inside another widget is
        // shifted by that widget's offset. For example, a parent at (10,20) turns a design left of
        // 30 into 20.
        QWidget *parent = widget->parentWidget();
        if (parent != nullptr && parent != m_content)
            r.translate(-parent->mapTo(m_content, QPoint(0, 0)));
        widget->setGeometry(r);
    }
}

void Window::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // Only an accepted close forgets the window and emits closed(); a refused close leaves it
    // listed.
    if (event->isAccepted()) {
        forget();
        emit closed();
    }
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        layoutLockedControls();
    // Events are passed on to the base class and never consumed here.
    return QMainWindow::eventFilter(watched, event);
}

const PropertyTable<Window::Design> &Window::classProperties()
{
    // Frame, Composite, HasBackColor, BackColor, FullScreen, MenuBarVisible, LiveResize,
    // BalloonHelp and MacProcID are read but change nothing here.
    using Rows = PropertyTable<Design>::Rows;
    // Built once; each row pairs a property with a default and, where one is given, the Design
    // field it fills.
    static const PropertyTable<Design> table(
        "Window", Rows{
                      {prop::Placement, 0, &Design::placement},
                      {prop::Width, 0, &Design::width},
                      {prop::Height, 0, &Design::height},
                      {prop::MinWidth, 64, &Design::minWidth},
                      {prop::MinHeight, 64, &Design::minHeight},
                      {prop::MaxWidth, 32000, &Design::maxWidth},
                      {prop::MaxHeight, 32000, &Design::maxHeight},
                      {prop::Frame, 0},
                      {prop::Composite, false},
                      {prop::HasBackColor, false},
                      {prop::BackColor, Colour{0xFFFFFF}},
                      {prop::Title, QString(), &Design::title},
                      {prop::Visible, true, &Design::visible},
                      {prop::FullScreen, false},
                      {prop::MenuBarVisible, true},
                      {prop::CloseButton, true, &Design::closeButton},
                      {prop::Resizeable, true, &Design::resizeable},
                      {prop::LiveResize, true},
                      {prop::MaximizeButton, true, &Design::maximizeButton},
                      {prop::MinimizeButton, true, &Design::minimizeButton},
                      {prop::BalloonHelp, QString()},
                      {prop::MacProcID, 0},
                  });
    return table;
}

void SetProperties(Window *window, const QByteArray &block)
{
    // Starts from the current design and applies the result in one call to ApplyDesign, which also
    // resets the reference size to the resulting width and height.
    Window::Design design = window->design();
    Window::classProperties().apply(design, block);
    window->ApplyDesign(design);
}

} // namespace framework
