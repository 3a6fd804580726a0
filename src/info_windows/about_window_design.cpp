/*
 * Declares the About box's design data: the window's property block and its six controls, with
 * their places and property blocks. Controls builds the list on its first call and returns that
 * same list afterwards.
 */
#include "info_windows/about_window_design.h"

#include "framework/canvas.h"
#include "framework/edit_field.h"
#include "framework/static_text.h"

using namespace framework;

namespace about_window_design
{

QByteArray WindowBlock()
{
    // Placement 2 makes Window::Show centre the box, and Resizeable false fixes its content at 284
    // by 366.
    return framework::WindowBlock({
        {prop::Placement, 2},
        {prop::Width, 284},
        {prop::Height, 366},
        {prop::Title, QString()},
        {prop::Visible, true},
        {prop::CloseButton, true},
        {prop::Resizeable, false},
        {prop::LiveResize, false},
        {prop::MaximizeButton, false},
        {prop::MinimizeButton, true},
    });
}

namespace
{

// The labels are centred on the box's middle line.
ControlDeclaration Label(const ControlPlace &place, const char *text, int size, bool bold,
                         bool multiline)
{
    return Declare<StaticText>(place, {{prop::Text, QString::fromLatin1(text)},
                                       {prop::TextAlign, 1},
                                       {prop::TextColor, Colour{0x000000}},
                                       {prop::Multiline, multiline},
                                       {prop::TextSize, size},
                                       {prop::Bold, bold},
                                       {prop::AutoDeactivate, false}});
}

ControlDeclaration CanvasControl(const ControlPlace &place, bool useFocusRing)
{
    return Declare<Canvas>(place, {{prop::EraseBackground, true},
                                   {prop::AcceptFocus, false},
                                   {prop::AcceptTabs, false},
                                   {prop::UseFocusRing, useFocusRing},
                                   {prop::AutoDeactivate, true}});
}

// The one control that follows all four edges of the box.
ControlDeclaration CreditsField()
{
    return Declare<EditField>(
        {"EditAppCredits", 0, 132, 284, 140, 3, true, true, true, true},
        ReadOnlyStyledField(QStringLiteral("Plain Text: kAppCredits\r"
                                           "HTML Text: kAppCreditsHTML")) +
            PropertyBlock{{prop::TextSize, 12}, {prop::AutoDeactivate, false}});
}

QList<ControlDeclaration> Build()
{
    // This order is the creation order and therefore the order in which Open fires. The tops run
    // 8, 86, 112, 132, 280, 324. The icon (110 + 64/2) and the badge (34 + 216/2) are both centred
    // on 142, half of 284.
    return {
        CanvasControl({"AppIconCanvas", 110, 8, 64, 64, 0}, true),
        Label({"StatAppName", 20, 86, 244, 16, 1}, "kAppName", 14, true, false),
        Label({"StatAppVersion", 20, 112, 244, 12, 2}, "kAppVersion", 10, false, false),
        CreditsField(),
        Label({"StatAppCopyright", 20, 280, 244, 32, 4}, "kAppCopyright", 10, false, true),
        CanvasControl({"TarvexIconCanvas", 34, 324, 216, 30, 5}, false),
    };
}

} // namespace

const QList<ControlDeclaration> &Controls()
{
    // The list is built on the first call; later calls return the same list.
    static const QList<ControlDeclaration> controls = Build();
    return controls;
}

} // namespace about_window_design
