#include "framework/control_blocks.h"

#include <limits>

namespace framework
{

namespace
{

PropertyBlock header(const ControlPlace &p)
{
    return {Text("Name", QString::fromLatin1(p.name)),
            Int32("Index", std::numeric_limits<qint32>::min()),
            Int32("Left", p.left),
            Int32("Top", p.top),
            Int32("Width", p.width),
            Int32("Height", p.height),
            Bool("LockLeft", p.lockLeft),
            Bool("LockTop", p.lockTop),
            Bool("LockRight", p.lockRight),
            Bool("LockBottom", p.lockBottom),
            Int32("TabPanelIndex", 0),
            Int32("TabIndex", p.tabIndex)};
}

PropertyBlock font(const CommonValues &c)
{
    return {Text("TextFont", c.textFont), Int32("TextSize", c.textSize), Bool("Bold", c.bold),
            Bool("Italic", c.italic), Bool("Underline", c.underline)};
}

// The records every control class has, each run in the order the classes store it.
PropertyBlock visibility(const CommonValues &c)
{
    return {Bool("Visible", c.visible), Text("HelpTag", c.helpTag),
            Bool("AutoDeactivate", c.autoDeactivate)};
}

PropertyBlock enabledAndVisibility(const CommonValues &c)
{
    return PropertyBlock{Bool("Enabled", c.enabled)} + visibility(c);
}

// No data binding: the classes that have one store it empty.
PropertyBlock noDataBinding()
{
    return {Text("DataSource", QString()), Text("DataField", QString())};
}

PropertyBlock parent(const CommonValues &c)
{
    return {Text("InitialParent", c.initialParent)};
}

} // namespace

EditFieldValues ReadOnlyStyledField(const QString &text, const CommonValues &common)
{
    return {.multiline = true, .styled = true, .text = text, .readOnly = true, .common = common};
}

PropertyBlock GroupBoxBlock(const ControlPlace &place, const GroupBoxValues &v)
{
    const CommonValues &c = v.common;
    return header(place) + PropertyBlock{Text("Caption", v.caption)} + enabledAndVisibility(c) +
           font(c) + parent(c);
}

PropertyBlock StaticTextBlock(const ControlPlace &place, const StaticTextValues &v)
{
    const CommonValues &c = v.common;
    return header(place) +
           PropertyBlock{Text("Text", v.text), Int32("TextAlign", v.textAlign),
                         Color("TextColor", v.textColor), Bool("Multiline", v.multiline)} +
           enabledAndVisibility(c) + font(c) + noDataBinding() + parent(c);
}

PropertyBlock EditFieldBlock(const ControlPlace &place, const EditFieldValues &v)
{
    const CommonValues &c = v.common;
    return header(place) +
           PropertyBlock{Bool("Border", v.border),
                         Bool("Multiline", v.multiline),
                         Bool("ScrollbarHorizontal", v.scrollbarHorizontal),
                         Bool("ScrollbarVertical", v.scrollbarVertical),
                         Bool("Styled", v.styled),
                         Bool("Password", v.password),
                         Bool("UseFocusRing", v.useFocusRing),
                         Color("TextColor", v.textColor),
                         Color("BackColor", v.backColor),
                         Bool("Enabled", c.enabled),
                         Text("Format", QString())} +
           visibility(c) + font(c) +
           PropertyBlock{Text("Text", v.text),
                         Text("Mask", QString()),
                         Bool("ReadOnly", v.readOnly),
                         Int32("LimitText", v.limitText),
                         Bool("AcceptTabs", v.acceptTabs),
                         Int32("Alignment", v.alignment)} +
           noDataBinding() + parent(c);
}

PropertyBlock PushButtonBlock(const ControlPlace &place, const PushButtonValues &v)
{
    const CommonValues &c = v.common;
    return header(place) +
           PropertyBlock{Text("Caption", v.caption), Bool("Default", v.isDefault),
                         Bool("Cancel", v.cancel)} +
           enabledAndVisibility(c) + font(c) + parent(c);
}

PropertyBlock ListboxBlock(const ControlPlace &place, const ListboxValues &v)
{
    const CommonValues &c = v.common;
    return header(place) + visibility(c) +
           PropertyBlock{Bool("Enabled", c.enabled),
                         Int32("ColumnCount", v.columnCount),
                         Text("ColumnWidths", QString()),
                         Bool("HasHeading", v.hasHeading),
                         Bool("UseFocusRing", v.useFocusRing),
                         Text("InitialValue", v.initialValue),
                         Int32("HeadingIndex", v.headingIndex),
                         Bool("ScrollbarHorizontal", v.scrollbarHorizontal),
                         Bool("ScrollBarVertical", v.scrollBarVertical),
                         Int32("GridLinesHorizontal", v.gridLinesHorizontal),
                         Int32("GridLinesVertical", v.gridLinesVertical),
                         Int32("DefaultRowHeight", -1),
                         Int32("_ScrollWidth", -1),
                         Int32("_ScrollOffset", 0)} +
           font(c) +
           PropertyBlock{Bool("Hierarchical", false),
                         Bool("EnableDrag", v.enableDrag),
                         Bool("EnableDragReorder", v.enableDragReorder),
                         Bool("RequiresSelection", v.requiresSelection),
                         Int32("SelectionType", v.selectionType),
                         Bool("ColumnsResizable", v.columnsResizable),
                         Bool("AutoHideScrollbars", v.autoHideScrollbars)} +
           noDataBinding() + parent(c);
}

PropertyBlock CanvasBlock(const ControlPlace &place, const CanvasValues &v)
{
    const CommonValues &c = v.common;
    return header(place) +
           PropertyBlock{Bool("EraseBackground", v.eraseBackground),
                         Bool("AcceptFocus", v.acceptFocus), Bool("AcceptTabs", v.acceptTabs),
                         Bool("UseFocusRing", v.useFocusRing)} +
           enabledAndVisibility(c) + parent(c);
}

PropertyBlock WindowBlock(const WindowValues &v)
{
    return {Int32("Placement", v.placement),
            Int32("Width", v.width),
            Int32("Height", v.height),
            Int32("MinWidth", v.minWidth),
            Int32("MinHeight", v.minHeight),
            Int32("MaxWidth", v.maxWidth),
            Int32("MaxHeight", v.maxHeight),
            Int32("Frame", v.frame),
            Bool("Composite", v.composite),
            Bool("HasBackColor", v.hasBackColor),
            Color("BackColor", v.backColor),
            Text("Title", v.title),
            Bool("Visible", v.visible),
            Bool("FullScreen", v.fullScreen),
            Bool("MenuBarVisible", v.menuBarVisible),
            Bool("CloseButton", v.closeButton),
            Bool("Resizeable", v.resizeable),
            Bool("LiveResize", v.liveResize),
            Bool("MaximizeButton", v.maximizeButton),
            Bool("MinimizeButton", v.minimizeButton),
            Text("BalloonHelp", v.balloonHelp),
            Int32("MacProcID", v.macProcID)};
}

ControlDeclaration Declare(const char *controlClass, const ControlPlace &place,
                           const PropertyBlock &block)
{
    return {place.name, controlClass, EncodePropertyBlock(block)};
}

} // namespace framework
