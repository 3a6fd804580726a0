#include "main_window/window1.h"

#include "app/menu_bar.h"
#include "framework/listbox.h"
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
    using framework::MakeDelegate;
    for (const window1_design::ControlDeclaration &control : window1_design::Controls()) {
        const QString name = QString::fromLatin1(control.name);
        CreateControl(control.controlClass, name, control.block);
        // A control's events are bound as soon as it exists, before the next control is made.
        BindEvents<Window1>(
            this, name,
            {{"MainList1", "KeyDown", &MakeDelegate<&Window1::MainList1_KeyDown>,
              "( String ) as Boolean"},
             {"MainList1", "CellBackgroundPaint",
              &MakeDelegate<&Window1::MainList1_CellBackgroundPaint>,
              "( Graphics, Int32, Int32 ) as Boolean"},
             {"MainList1", "Open", &MakeDelegate<&Window1::MainList1_Open>, "(  )"},
             {"MainList1", "DropObject", &MakeDelegate<&Window1::MainList1_DropObject>,
              "( DragItem, Int32 )"},
             {"MainList1", "ConstructContextualMenu",
              &MakeDelegate<&Window1::MainList1_ConstructContextualMenu>,
              "( MenuItem, Int32, Int32 ) as Boolean"},
             {"MainList1", "ContextualMenuAction",
              &MakeDelegate<&Window1::MainList1_ContextualMenuAction>, "( MenuItem ) as Boolean"},
             {"MainList1", "MouseDown", &MakeDelegate<&Window1::MainList1_MouseDown>,
              "( Int32, Int32 ) as Boolean"},
             {"MainList1", "CellClick", &MakeDelegate<&Window1::MainList1_CellClick>,
              "( Int32, Int32, Int32, Int32 ) as Boolean"}});
    }
}

void Window1::AddMenuHandlers()
{
    // The main window has no menu command of its own.
}

namespace instance
{

::Window1 *Window1()
{
    return framework::ImplicitInstance<::Window1>();
}

} // namespace instance
