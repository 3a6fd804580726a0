#include "main_window/window1_design.h"

#include "framework/control_blocks.h"

using namespace framework;

namespace window1_design
{

QByteArray WindowBlock()
{
    return EncodePropertyBlock(framework::WindowBlock({
        .placement = 0,
        .width = 505,
        .height = 425,
        .title = QStringLiteral("Lumivu Enabler"),
        .visible = true,
        .resizeable = false,
        .liveResize = true,
        .maximizeButton = false,
        .minimizeButton = true,
    }));
}

namespace
{

CommonValues in(const char *parent)
{
    CommonValues common;
    common.initialParent = QString::fromLatin1(parent);
    return common;
}

ControlDeclaration label(const ControlPlace &place, const char *text)
{
    return Declare(
        "StaticText", place,
        StaticTextBlock(place, {.text = QString::fromUtf8(text), .common = in("GroupBox1")}));
}

ControlDeclaration field(const ControlPlace &place, const char *text)
{
    return Declare(
        "EditField", place,
        EditFieldBlock(place, {.text = QString::fromUtf8(text), .common = in("GroupBox1")}));
}

ControlDeclaration goButton(const ControlPlace &place, const char *group)
{
    return Declare("PushButton", place,
                   PushButtonBlock(place, {.caption = QStringLiteral("Go"),
                                           .isDefault = true,
                                           .cancel = false,
                                           .common = in(group)}));
}

QList<ControlDeclaration> build()
{
    CommonValues listCommon = in("GroupBox2");
    listCommon.textFont = QStringLiteral("SmallSystem");
    const ControlPlace list{"MainList1", 34, 212, 435, 150, 1, true, true, false, false};
    return {
        Declare("GroupBox", {"GroupBox1", 20, 14, 465, 164, 3},
                GroupBoxBlock({"GroupBox1", 20, 14, 465, 164, 3},
                              {.caption = QStringLiteral("Step 1: Create photos.rss")})),
        label({"StaticText1", 34, 39, 133, 20, 1}, "Number of Photos:"),
        field({"EditField1", 179, 39, 80, 22, 1}, ""),
        field({"EditField2", 179, 64, 290, 22, 2}, "Pages/<N>.html"),
        label({"StaticText2", 34, 64, 133, 20, 3}, "Link to Picture Pages:"),
        label({"StaticText3", 34, 89, 133, 20, 4}, "Link to Pictures:"),
        field({"EditField3", 179, 89, 290, 22, 1}, "Images/<N>.jpg"),
        label({"StaticText4", 34, 114, 133, 20, 6}, "Link to Thumbnails:"),
        field({"EditField4", 179, 114, 290, 22, 1}, "Thumbnails/<N>.jpg"),
        goButton({"PushButton1", 389, 148, 80, 20, 1}, "GroupBox1"),
        Declare("GroupBox", {"GroupBox2", 20, 190, 465, 215, 2},
                GroupBoxBlock({"GroupBox2", 20, 190, 465, 215, 2},
                              {.caption = QStringLiteral(
                                   "Step 2: Add RSS auto discovery to your index pages")})),
        Declare("Listbox", list,
                ListboxBlock(list, {.columnCount = 1,
                                    .hasHeading = true,
                                    .useFocusRing = true,
                                    .initialValue = QStringLiteral("0 Files\t "),
                                    .headingIndex = -1,
                                    .scrollbarHorizontal = false,
                                    .scrollBarVertical = true,
                                    .gridLinesHorizontal = 1,
                                    .gridLinesVertical = 1,
                                    .enableDrag = false,
                                    .enableDragReorder = true,
                                    .requiresSelection = false,
                                    .selectionType = 1,
                                    .columnsResizable = false,
                                    .autoHideScrollbars = true,
                                    .common = listCommon})),
        goButton({"PushButton2", 389, 374, 80, 20, 1}, "GroupBox2"),
    };
}

} // namespace

const QList<ControlDeclaration> &Controls()
{
    static const QList<ControlDeclaration> controls = build();
    return controls;
}

} // namespace window1_design
