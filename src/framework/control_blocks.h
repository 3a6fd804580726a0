#pragma once

#include "framework/property_block.h"

// Builders of the design-time property blocks of the framework's control classes: every record
// of the class in its stored order, with the framework's usual values unless a declaration says
// otherwise, so that a window's declaration names only what is particular to each control.
namespace framework
{

// One control of a window's declaration: its name, its framework class and its encoded block.
struct ControlDeclaration {
    const char *name;
    const char *controlClass;
    QByteArray block;
};

struct ControlPlace {
    const char *name;
    int left, top, width, height;
    int tabIndex;
    bool lockLeft = false, lockTop = false, lockRight = false, lockBottom = false;
};

struct CommonValues {
    bool enabled = true;
    bool visible = true;
    QString helpTag;
    bool autoDeactivate = true;
    QString textFont = QStringLiteral("System");
    int textSize = 0;
    bool bold = false, italic = false, underline = false;
    QString initialParent;
};

struct GroupBoxValues {
    QString caption;
    CommonValues common;
};

struct StaticTextValues {
    QString text;
    int textAlign = 0;
    quint32 textColor = 0x000000;
    bool multiline = false;
    CommonValues common;
};

struct EditFieldValues {
    bool border = true, multiline = false, scrollbarHorizontal = false, scrollbarVertical = true;
    bool styled = false, password = false, useFocusRing = true;
    quint32 textColor = 0x000000, backColor = 0xFFFFFF;
    QString text;
    bool readOnly = false;
    int limitText = 0;
    bool acceptTabs = false;
    int alignment = 0;
    CommonValues common;
};

struct PushButtonValues {
    QString caption;
    bool isDefault = false, cancel = false;
    CommonValues common;
};

struct ListboxValues {
    int columnCount = 1;
    bool hasHeading = false, useFocusRing = true;
    QString initialValue;
    int headingIndex = -1;
    bool scrollbarHorizontal = false, scrollBarVertical = true;
    int gridLinesHorizontal = 0, gridLinesVertical = 0;
    bool enableDrag = false, enableDragReorder = false, requiresSelection = false;
    int selectionType = 0;
    bool columnsResizable = false, autoHideScrollbars = true;
    CommonValues common;
};

struct CanvasValues {
    bool eraseBackground = true, acceptFocus = false, acceptTabs = false, useFocusRing = true;
    CommonValues common;
};

// The values of a multi-line, styled, read-only text field showing `text` (the About box's credits,
// the help text).
EditFieldValues ReadOnlyStyledField(const QString &text, const CommonValues &common);

PropertyBlock GroupBoxBlock(const ControlPlace &place, const GroupBoxValues &values);
PropertyBlock StaticTextBlock(const ControlPlace &place, const StaticTextValues &values);
PropertyBlock EditFieldBlock(const ControlPlace &place, const EditFieldValues &values);
PropertyBlock PushButtonBlock(const ControlPlace &place, const PushButtonValues &values);
PropertyBlock ListboxBlock(const ControlPlace &place, const ListboxValues &values);
PropertyBlock CanvasBlock(const ControlPlace &place, const CanvasValues &values);

// The window records, in their stored order.
struct WindowValues {
    int placement = 0;
    int width = 0, height = 0;
    int minWidth = 64, minHeight = 64, maxWidth = 32000, maxHeight = 32000;
    int frame = 0;
    bool composite = false, hasBackColor = false;
    quint32 backColor = 0xFFFFFF;
    QString title;
    bool visible = true, fullScreen = false, menuBarVisible = true, closeButton = true;
    bool resizeable = true, liveResize = true, maximizeButton = true, minimizeButton = true;
    QString balloonHelp;
    int macProcID = 0;
};
PropertyBlock WindowBlock(const WindowValues &values);

// A control of that class at that place with that block, for a window's declaration.
ControlDeclaration Declare(const char *controlClass, const ControlPlace &place,
                           const PropertyBlock &block);

} // namespace framework
