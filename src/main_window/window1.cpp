#include "main_window/window1.h"

#include "app/menu_bar.h"
#include "framework/set_properties.h"
#include "main_window/window1_design.h"

Window1::Window1() : framework::Window(kClassName) {}

void Window1::Layout()
{
    SetMenuBar(instance::MenuBar1());
    framework::SetProperties(this, window1_design::WindowBlock());
}

void Window1::CreateControls()
{
    _CreateControls0();
}

void Window1::_CreateControls0()
{
    for (const window1_design::ControlDeclaration &control : window1_design::Controls())
        CreateControl(control.controlClass, QString::fromLatin1(control.name), control.block);
}

void Window1::AddMenuHandlers()
{
    // The main window has no menu command of its own.
}

namespace instance {

::Window1 *Window1()
{
    return framework::ImplicitInstance<::Window1>();
}

} // namespace instance
