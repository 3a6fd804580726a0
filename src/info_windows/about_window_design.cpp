#include "info_windows/about_window_design.h"

#include "framework/control_blocks.h"

using namespace framework;

namespace about_window_design
{

QByteArray WindowBlock()
{
    return EncodePropertyBlock(framework::WindowBlock({
        .placement = 2,
        .width = 284,
        .height = 366,
        .title = QString(),
        .visible = true,
        .closeButton = true,
        .resizeable = false,
        .liveResize = false,
        .maximizeButton = false,
        .minimizeButton = true,
    }));
}

namespace
{

CommonValues font(int size, bool bold, bool autoDeactivate)
{
    CommonValues common;
    common.textSize = size;
    common.bold = bold;
    common.autoDeactivate = autoDeactivate;
    return common;
}

// The labels are centred on the box's middle line.
ControlDeclaration label(const ControlPlace &place, const char *text, int size, bool bold,
                         bool multiline)
{
    return Declare("StaticText", place,
                   StaticTextBlock(place, {.text = QString::fromLatin1(text),
                                           .textAlign = 1,
                                           .textColor = 0x000000,
                                           .multiline = multiline,
                                           .common = font(size, bold, false)}));
}

ControlDeclaration canvas(const ControlPlace &place, bool useFocusRing)
{
    return Declare("Canvas", place,
                   CanvasBlock(place, {.eraseBackground = true,
                                       .acceptFocus = false,
                                       .acceptTabs = false,
                                       .useFocusRing = useFocusRing,
                                       .common = font(0, false, true)}));
}

// The one control that follows all four edges of the box.
ControlDeclaration creditsField()
{
    const ControlPlace place{"EditAppCredits", 0, 132, 284, 140, 3, true, true, true, true};
    return Declare(
        "EditField", place,
        EditFieldBlock(place, ReadOnlyStyledField(QStringLiteral("Plain Text: kAppCredits\r"
                                                                 "HTML Text: kAppCreditsHTML"),
                                                  font(12, false, false))));
}

QList<ControlDeclaration> build()
{
    return {
        canvas({"AppIconCanvas", 110, 8, 64, 64, 0}, true),
        label({"StatAppName", 20, 86, 244, 16, 1}, "kAppName", 14, true, false),
        label({"StatAppVersion", 20, 112, 244, 12, 2}, "kAppVersion", 10, false, false),
        creditsField(),
        label({"StatAppCopyright", 20, 280, 244, 32, 4}, "kAppCopyright", 10, false, true),
        canvas({"TarvexIconCanvas", 34, 324, 216, 30, 5}, false),
    };
}

} // namespace

const QList<ControlDeclaration> &Controls()
{
    static const QList<ControlDeclaration> controls = build();
    return controls;
}

} // namespace about_window_design
