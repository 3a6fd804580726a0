/*
 * Builds the main window's design-time values: a window block with fixed size and title, and the
 * list of control declarations that Controls hands out. Small helpers wrap Declare for the shapes
 * that recur: labels and edit fields placed in GroupBox1, and default Go buttons placed in a named
 * group. Build runs once, on the first call of Controls, and every later call returns that same
 * list.
 */
#include "main_window/window1_design.h"

#include "framework/edit_field.h"
#include "framework/group_box.h"
#include "framework/listbox.h"
#include "framework/push_button.h"
#include "framework/static_text.h"

using namespace framework;

namespace window1_design
{

QByteArray WindowBlock()
{
    // The window can be neither resized nor maximized, so the control positions below, given in
    // fixed pixels, only have to fit 505 by 425; for example, both group boxes start at x 20 and
    // are 465 wide, so they end at 485.
    return framework::WindowBlock({
        {prop::Placement, 0},
        {prop::Width, 505},
        {prop::Height, 425},
        {prop::Title, QStringLiteral("Lumivu Enabler")},
        {prop::Visible, true},
        {prop::Resizeable, false},
        {prop::LiveResize, true},
        {prop::MaximizeButton, false},
        {prop::MinimizeButton, true},
    });
}

namespace
{

// Ties a control to its container by name; in Build, each group box comes before the controls that
// name it.
PropertyRecord In(const char *parent)
{
    return {prop::InitialParent, QString::fromLatin1(parent)};
}

ControlDeclaration Label(const ControlPlace &place, const char *text)
{
    // Every label and field built here goes into GroupBox1, the Step 1 box, and its text is read
    // as UTF-8.
    return Declare<StaticText>(place, {{prop::Text, QString::fromUtf8(text)}, In("GroupBox1")});
}

ControlDeclaration Field(const ControlPlace &place, const char *text)
{
    return Declare<EditField>(place, {{prop::Text, QString::fromUtf8(text)}, In("GroupBox1")});
}

ControlDeclaration GoButton(const ControlPlace &place, const char *group)
{
    // Both Go buttons are default buttons and not cancel buttons; only the group they sit in
    // differs.
    return Declare<PushButton>(place, {{prop::Caption, QStringLiteral("Go")},
                                       {prop::Default, true},
                                       {prop::Cancel, false},
                                       In(group)});
}

QList<ControlDeclaration> Build()
{
    // The order here is the order of creation. Each place starts with name, left, top, width and
    // height; for example, EditField2 at 179 is 290 wide and ends at 469, the same right edge as
    // PushButton1 (389 + 80). The list starts with the heading "0 Files" and a heading index of
    // -1; the Sort List command later sets that index to 0.
    return {
        Declare<GroupBox>({"GroupBox1", 20, 14, 465, 164, 3},
                          {{prop::Caption, QStringLiteral("Step 1: Create photos.rss")}}),
        Label({"StaticText1", 34, 39, 133, 20, 1}, "Number of Photos:"),
        Field({"EditField1", 179, 39, 80, 22, 1}, ""),
        Field({"EditField2", 179, 64, 290, 22, 2}, "Pages/<N>.html"),
        Label({"StaticText2", 34, 64, 133, 20, 3}, "Link to Picture Pages:"),
        Label({"StaticText3", 34, 89, 133, 20, 4}, "Link to Pictures:"),
        Field({"EditField3", 179, 89, 290, 22, 1}, "Images/<N>.jpg"),
        Label({"StaticText4", 34, 114, 133, 20, 6}, "Link to Thumbnails:"),
        Field({"EditField4", 179, 114, 290, 22, 1}, "Thumbnails/<N>.jpg"),
        GoButton({"PushButton1", 389, 148, 80, 20, 1}, "GroupBox1"),
        Declare<GroupBox>({"GroupBox2", 20, 190, 465, 215, 2},
                          {{prop::Caption,
                            QStringLiteral("Step 2: Add RSS auto discovery to your index pages")}}),
        Declare<Listbox>({"MainList1", 34, 212, 435, 150, 1, true, true, false, false},
                         {{prop::ColumnCount, 1},
                          {prop::HasHeading, true},
                          {prop::UseFocusRing, true},
                          {prop::InitialValue, QStringLiteral("0 Files\t ")},
                          {prop::HeadingIndex, -1},
                          {prop::ScrollbarHorizontal, false},
                          {prop::ScrollBarVertical, true},
                          {prop::GridLinesHorizontal, 1},
                          {prop::GridLinesVertical, 1},
                          {prop::EnableDrag, false},
                          {prop::EnableDragReorder, true},
                          {prop::RequiresSelection, false},
                          {prop::SelectionType, 1},
                          {prop::ColumnsResizable, false},
                          {prop::AutoHideScrollbars, true},
                          {prop::TextFont, QStringLiteral("SmallSystem")},
                          In("GroupBox2")}),
        GoButton({"PushButton2", 389, 374, 80, 20, 1}, "GroupBox2"),
    };
}

} // namespace

const QList<ControlDeclaration> &Controls()
{
    // C++ builds this local static once, on the first call, even when calls race; every caller
    // then shares the same list for the rest of the program.
    static const QList<ControlDeclaration> controls = Build();
    return controls;
}

} // namespace window1_design
