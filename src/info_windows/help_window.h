#pragma once

#include "framework/window.h"

namespace framework
{
class EditField;
}

// The Help window: one read-only styled field that fills the resizable window, holding the help
// text, which is styled once when the window is created. It keeps no state outside its field.
class winHelp : public framework::Window
{
    Q_OBJECT
public:
    static constexpr const char *kClassName = "winHelp.winHelp";
    winHelp();

    // Open handler of EditField1: turns the field's tag markup into styles.
    void EditField1_Open(framework::EditField *field);

    void Layout() override;
    void CreateControls() override;
    void AddMenuHandlers() override;
    void _CreateControls0();
};

// The Help window's design-time values: its window block and its one control.
namespace help_window_design
{
QByteArray WindowBlock();
const QList<framework::ControlDeclaration> &Controls();
} // namespace help_window_design

namespace instance
{
// The open Help window, or a new one.
::winHelp *winHelp();
} // namespace instance
