#pragma once

#include "framework/control.h"
#include "framework/control_blocks.h"
#include "framework/event_delegate.h"
#include "framework/property_table.h"
#include "framework/runtime_exception.h"

#include <QHash>
#include <QList>
#include <QMainWindow>

#include <functional>

class QMenuBar;

namespace framework
{

class MenuItem;

// The framework's window: a top-level window whose controls are registered by name, whose
// handlers are bound by name, and which is built in a fixed order by Construct(): the hooks
// Layout, CreateControls and AddMenuHandlers, then each control's Open event, then showing
// the window when its design-time Visible is set.
class Window : public QMainWindow
{
    Q_OBJECT
public:
    // `className` is the name the single-instance lookup uses, e.g. "Window1.Window1".
    explicit Window(const char *className);
    ~Window() override;

    const char *className() const { return m_className; }

    // Window.Window: builds the window. Called once, by the class's accessor.
    void Construct();

    // The construction hooks, raised by Construct in this order.
    virtual void Layout() {}
    virtual void CreateControls() {}
    virtual void AddMenuHandlers() {}

    // Makes the window visible and brings it to the front.
    void Show();

    // Controls: registered under their design names, fetched by name at every use.
    void AddControl(const QString &name, QWidget *control);
    QWidget *ControlByName(const QString &name) const;
    template <typename T> T *ControlAs(const QString &name) const
    {
        T *control = dynamic_cast<T *>(ControlByName(name));
        if (control == nullptr)
            throw IllegalCastException(
                QStringLiteral("control %1 is not of the class asked for").arg(name));
        return control;
    }
    QStringList controlNames() const { return m_controlOrder; }

    // _CreateControls0: creates the declared controls in their order, each one completely before
    // the next: made, registered under its name, given its block, then bound to its handlers in
    // the order of `bindings`. Every binding must bind: one that names a control not declared
    // raises NilObjectException before any control is made, one that names an event the
    // control's class does not raise NilObjectException, and one whose handler does not fit
    // the event or the control IllegalCastException.
    void CreateDeclaredControls(const QList<ControlDeclaration> &controls,
                                const QList<EventBinding> &bindings);

    // The area the controls live in; design coordinates are relative to it.
    QWidget *content() const { return m_content; }

    // Menu handlers by item name, consulted when this window is the frontmost one.
    void AddMenuHandler(const QString &itemName, std::function<bool()> handler);
    std::function<bool()> menuHandler(const QString &itemName) const;

    // Shows `bar`'s menus in this window. The bar and its actions stay the bar's own.
    void SetMenuBar(MenuItem *bar);
    MenuItem *menuBarItem() const { return m_menuBar; }

    // Design-time window values, applied by SetProperties.
    struct Design {
        int placement = 0;
        int width = 100, height = 100;
        int minWidth = 64, minHeight = 64, maxWidth = 32000, maxHeight = 32000;
        bool visible = true;
        bool closeButton = true, resizeable = true, maximizeButton = true, minimizeButton = true;
        QString title;
    };
    // The window's property table, which applies a block to design values.
    static const PropertyTable<Design> &classProperties();
    // Applies the design-time values; their size is the one the controls were laid out for.
    void ApplyDesign(const Design &design);
    const Design &design() const { return m_design; }

    // Window.Height (set): the new height of the content area.
    void SetHeight(int height);

    // Places the controls that follow the window's edges after a size change.
    void layoutLockedControls();

    // The open windows, frontmost first as far as Qt knows; the single-instance lookup.
    static QList<Window *> openWindows();
    static Window *GetImplicitWindow(const char *className);

signals:
    // The user (or the code) closed the window; it is forgotten from now on.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControl(const ControlDeclaration &declaration);
    void bind(const EventBinding &binding);
    void applySize();
    void forget();

    const char *m_className;
    QWidget *m_content;
    QHash<QString, QWidget *> m_controls;
    QStringList m_controlOrder;
    QHash<QString, std::function<bool()>> m_menuHandlers;
    MenuItem *m_menuBar = nullptr;
    QMenuBar *m_menuBarView = nullptr;
    Design m_design;
    QSize m_reference;
};

// The open window of class W, or a new one built with Construct().
template <typename W> W *ImplicitInstance()
{
    if (Window *open = Window::GetImplicitWindow(W::kClassName))
        return static_cast<W *>(open);
    W *window = new W;
    window->Construct();
    return window;
}

// _SetProperties for a window: decodes its design-time property block and applies every record,
// in order. Malformed bytes raise PropertyBlockError.
void SetProperties(Window *window, const QByteArray &block);

} // namespace framework
