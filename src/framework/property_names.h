/*
 * Declares each design-time property as a typed constant. The string is the name a block stores
 * before the space. The template argument fixes the value's stored form: bool takes one byte,
 * qint32 four, Colour three, and QString a length and UTF-8. A property table row built from one
 * of these constants takes its initial value and applier in that type, so an applier taking
 * another type fails to compile. The constants carry no order; a class's stored order comes from
 * its property table.
 */
#pragma once

#include "framework/property_block.h"

// Every design-time property of the framework's window and control classes: its stored name,
// written here and nowhere else, and its type. The classes' property tables, the declarations
// of the windows and the tests refer to these constants.
namespace framework::prop
{

// Window
inline constexpr Property<qint32> Placement{"Placement"};
// Changing any of these strings changes which stored records the constant matches, because the
// block holds exactly this text.
inline constexpr Property<qint32> MinWidth{"MinWidth"};
inline constexpr Property<qint32> MinHeight{"MinHeight"};
inline constexpr Property<qint32> MaxWidth{"MaxWidth"};
inline constexpr Property<qint32> MaxHeight{"MaxHeight"};
inline constexpr Property<qint32> Frame{"Frame"};
// A bool is stored as one byte, 0 or 1.
inline constexpr Property<bool> Composite{"Composite"};
inline constexpr Property<bool> HasBackColor{"HasBackColor"};
// Text is stored as a four-byte big-endian length, then UTF-8, so a Title of "Ab" takes 4 + 2
// bytes after the space.
inline constexpr Property<QString> Title{"Title"};
inline constexpr Property<bool> FullScreen{"FullScreen"};
inline constexpr Property<bool> MenuBarVisible{"MenuBarVisible"};
inline constexpr Property<bool> CloseButton{"CloseButton"};
inline constexpr Property<bool> Resizeable{"Resizeable"};
inline constexpr Property<bool> LiveResize{"LiveResize"};
inline constexpr Property<bool> MaximizeButton{"MaximizeButton"};
inline constexpr Property<bool> MinimizeButton{"MinimizeButton"};
inline constexpr Property<QString> BalloonHelp{"BalloonHelp"};
// A four-byte signed integer, stored big-endian.
inline constexpr Property<qint32> MacProcID{"MacProcID"};

// Window and controls
inline constexpr Property<qint32> Width{"Width"};
// In a control's header rows, Width and Height set the size of its design rectangle.
inline constexpr Property<qint32> Height{"Height"};
inline constexpr Property<bool> Visible{"Visible"};
// A Colour occupies three bytes, red first, so 0x336699 is stored as 0x33, 0x66, 0x99.
inline constexpr Property<Colour> BackColor{"BackColor"};

// Every control
inline constexpr Property<QString> Name{"Name"};
// The header rows give Index the lowest qint32 as its initial value and apply it to nothing.
inline constexpr Property<qint32> Index{"Index"};
// Left and Top move the control's design rectangle without changing its size.
inline constexpr Property<qint32> Left{"Left"};
inline constexpr Property<qint32> Top{"Top"};
// The header rows store the four lock flags straight into members of Control.
inline constexpr Property<bool> LockLeft{"LockLeft"};
inline constexpr Property<bool> LockTop{"LockTop"};
inline constexpr Property<bool> LockRight{"LockRight"};
inline constexpr Property<bool> LockBottom{"LockBottom"};
// Both tab values are stored and read, but the header rows act on neither.
inline constexpr Property<qint32> TabPanelIndex{"TabPanelIndex"};
inline constexpr Property<qint32> TabIndex{"TabIndex"};
// Enables or disables the control's widget.
inline constexpr Property<bool> Enabled{"Enabled"};
inline constexpr Property<QString> HelpTag{"HelpTag"};
inline constexpr Property<bool> AutoDeactivate{"AutoDeactivate"};
// Names a widget under the window's content, looked up by object name once all records are
// applied.
inline constexpr Property<QString> InitialParent{"InitialParent"};
// Only "SmallSystem" changes the font DesignFont gives; any other name gives the application's
// font.
inline constexpr Property<QString> TextFont{"TextFont"};
// A size of 0 or less keeps the named font's size.
inline constexpr Property<qint32> TextSize{"TextSize"};
inline constexpr Property<bool> Bold{"Bold"};
inline constexpr Property<bool> Italic{"Italic"};
inline constexpr Property<bool> Underline{"Underline"};
// The data-binding rows store and read both values and act on neither.
inline constexpr Property<QString> DataSource{"DataSource"};
inline constexpr Property<QString> DataField{"DataField"};

// Some control classes
inline constexpr Property<QString> Caption{"Caption"};
// For StaticText, this becomes the label's text, with carriage returns shown as line breaks.
inline constexpr Property<QString> Text{"Text"};
// For StaticText, this sets the label's window-text colour.
inline constexpr Property<Colour> TextColor{"TextColor"};
// For StaticText, this sets word wrap and the label's vertical alignment.
inline constexpr Property<bool> Multiline{"Multiline"};
inline constexpr Property<bool> UseFocusRing{"UseFocusRing"};
inline constexpr Property<bool> AcceptTabs{"AcceptTabs"};
inline constexpr Property<bool> ScrollbarHorizontal{"ScrollbarHorizontal"};

// StaticText
inline constexpr Property<qint32> TextAlign{"TextAlign"};

// EditField
inline constexpr Property<bool> Border{"Border"};
// This is a separate stored name from ScrollBarVertical below, because the two strings differ in
// the case of one letter.
inline constexpr Property<bool> ScrollbarVertical{"ScrollbarVertical"};
inline constexpr Property<bool> Styled{"Styled"};
inline constexpr Property<bool> Password{"Password"};
inline constexpr Property<QString> Format{"Format"};
inline constexpr Property<QString> Mask{"Mask"};
inline constexpr Property<bool> ReadOnly{"ReadOnly"};
inline constexpr Property<qint32> LimitText{"LimitText"};
inline constexpr Property<qint32> Alignment{"Alignment"};

// PushButton
inline constexpr Property<bool> Default{"Default"};
// Stored and read for PushButton; its table gives it no applier.
inline constexpr Property<bool> Cancel{"Cancel"};

// Listbox (its vertical scroll bar is spelt with a capital B, unlike the edit field's)
inline constexpr Property<qint32> ColumnCount{"ColumnCount"};
inline constexpr Property<QString> ColumnWidths{"ColumnWidths"};
inline constexpr Property<bool> HasHeading{"HasHeading"};
inline constexpr Property<QString> InitialValue{"InitialValue"};
inline constexpr Property<qint32> HeadingIndex{"HeadingIndex"};
// This is the listbox's spelling, with a capital B.
inline constexpr Property<bool> ScrollBarVertical{"ScrollBarVertical"};
inline constexpr Property<qint32> GridLinesHorizontal{"GridLinesHorizontal"};
inline constexpr Property<qint32> GridLinesVertical{"GridLinesVertical"};
inline constexpr Property<qint32> DefaultRowHeight{"DefaultRowHeight"};
// The stored names of ScrollWidth and ScrollOffset begin with an underscore that the constants'
// names leave off.
inline constexpr Property<qint32> ScrollWidth{"_ScrollWidth"};
inline constexpr Property<qint32> ScrollOffset{"_ScrollOffset"};
inline constexpr Property<bool> Hierarchical{"Hierarchical"};
inline constexpr Property<bool> EnableDrag{"EnableDrag"};
inline constexpr Property<bool> EnableDragReorder{"EnableDragReorder"};
inline constexpr Property<bool> RequiresSelection{"RequiresSelection"};
inline constexpr Property<qint32> SelectionType{"SelectionType"};
inline constexpr Property<bool> ColumnsResizable{"ColumnsResizable"};
inline constexpr Property<bool> AutoHideScrollbars{"AutoHideScrollbars"};

// Canvas
inline constexpr Property<bool> EraseBackground{"EraseBackground"};
// A bool, one byte in the block.
inline constexpr Property<bool> AcceptFocus{"AcceptFocus"};

} // namespace framework::prop
