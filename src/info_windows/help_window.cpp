#include "info_windows/help_window.h"

#include "core/help_text.h"
#include "core/tag_markup.h"
#include "framework/control_blocks.h"
#include "framework/edit_field.h"
#include "framework/set_properties.h"
#include "info_windows/text_document_styled_text.h"

using namespace framework;

namespace
{

QByteArray windowBlock()
{
    return EncodePropertyBlock(WindowBlock({
        .placement = 0,
        .width = 400,
        .height = 400,
        .title = QStringLiteral("Help"),
        .visible = true,
        .resizeable = true,
        .liveResize = true,
        .maximizeButton = false,
        .minimizeButton = true,
    }));
}

// The field reaches 2 pixels past every edge of the 400 x 400 window, so its border lies outside
// the window and its text area fills it; locked to all four edges, it keeps that overhang when the
// window is resized.
QByteArray fieldBlock()
{
    const ControlPlace place{"EditField1", -2, -2, 404, 404, 0, true, true, true, true};
    CommonValues common;
    common.autoDeactivate = false;
    common.textSize = 12;
    return EncodePropertyBlock(
        EditFieldBlock(place, ReadOnlyStyledField(lumivu::HelpText(), common)));
}

} // namespace

winHelp::winHelp() : Window(kClassName) {}

void winHelp::Layout()
{
    SetProperties(this, windowBlock());
}

void winHelp::CreateControls()
{
    _CreateControls0();
}

void winHelp::_CreateControls0()
{
    CreateControl("EditField", QStringLiteral("EditField1"), fieldBlock());
    BindEvents<winHelp>(this, QStringLiteral("EditField1"),
                        {{"EditField1", "Open", &MakeDelegate<&winHelp::EditField1_Open>, "(  )"}});
}

void winHelp::AddMenuHandlers()
{
    // The Help window has no menu command of its own.
}

void winHelp::EditField1_Open(EditField *field)
{
    lumivu::TextEditStyledText styled(*checkNil(field->textEdit(), "help editor"));
    lumivu::ApplyTagMarkup(styled, lumivu::TagMarkupForm::HelpText);
}

namespace instance
{

::winHelp *winHelp()
{
    return ImplicitInstance<::winHelp>();
}

} // namespace instance
