#include "info_windows/help_window.h"

#include "core/help_text.h"
#include "core/tag_markup.h"
#include "framework/control_blocks.h"
#include "framework/edit_field.h"
#include "info_windows/text_document_styled_text.h"

using namespace framework;

namespace help_window_design
{

QByteArray WindowBlock()
{
    return framework::WindowBlock({
        {prop::Placement, 0},
        {prop::Width, 400},
        {prop::Height, 400},
        {prop::Title, QStringLiteral("Help")},
        {prop::Visible, true},
        {prop::Resizeable, true},
        {prop::LiveResize, true},
        {prop::MaximizeButton, false},
        {prop::MinimizeButton, true},
    });
}

// The field reaches 2 pixels past every edge of the 400 x 400 window, so its border lies outside
// the window and its text area fills it; locked to all four edges, it keeps that overhang when the
// window is resized.
const QList<ControlDeclaration> &Controls()
{
    static const QList<ControlDeclaration> controls{
        Declare<EditField>({"EditField1", -2, -2, 404, 404, 0, true, true, true, true},
                           ReadOnlyStyledField(lumivu::HelpText()) +
                               PropertyBlock{{prop::AutoDeactivate, false}, {prop::TextSize, 12}})};
    return controls;
}

} // namespace help_window_design

winHelp::winHelp() : Window(kClassName) {}

void winHelp::Layout()
{
    SetProperties(this, help_window_design::WindowBlock());
}

void winHelp::CreateControls()
{
    _CreateControls0();
}

void winHelp::_CreateControls0()
{
    CreateDeclaredControls(help_window_design::Controls(),
                           {{"EditField1", "Open", Handler<&winHelp::EditField1_Open>}});
}

void winHelp::AddMenuHandlers()
{
    // The Help window has no menu command of its own.
}

void winHelp::EditField1_Open(EditField *field)
{
    lumivu::TextEditStyledText styled(*CheckNil(field->textEdit(), "help editor"));
    lumivu::ApplyTagMarkup(styled, lumivu::TagMarkupForm::HelpText);
}

namespace instance
{

::winHelp *winHelp()
{
    return ImplicitInstance<::winHelp>();
}

} // namespace instance
