#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lumivu
{

// Bold, italic and point size for one stretch of a text; an attribute left empty stays as it is.
struct StyleRange {
    int start = 0;
    int length = 0;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<int> pointSize;
};

// A styled multi-line text with one selection: all that the tag markup routine needs of a
// text field, so the routine runs the same on a bare document and on a widget.
//
// Positions count characters from 0; a line break is one character and reads back as "\r".
class StyledText
{
public:
    virtual ~StyledText() = default;

    // The whole text, line breaks as "\r" (code 13).
    virtual QString text() const = 0;

    // A start before the text or past its end, and a length reaching past the end, are cut
    // to the text; a negative length selects nothing.
    virtual void setSelection(int start, int length) = 0;

    // The inserted text takes the style of the first replaced character (when nothing is
    // selected, of the character before the selection); the selection then ends empty after it.
    virtual void replaceSelection(const QString &text) = 0;

    virtual void setSelectionBold(bool on) = 0;
    virtual void setSelectionItalic(bool on) = 0;

    // Sizes of 0 and below are kept as given, although they cannot be shown as such.
    virtual void setSelectionPointSize(int size) = 0;

    // The size last given to the first selected character (to the one before an empty
    // selection), the field's own size when none was given.
    virtual int selectionPointSize() const = 0;

    // Styles every range as selecting it and setting its attributes (bold, italic, size, in that
    // order) would, in one sweep. The ranges come in order and do not overlap; the selection is
    // left on the last one.
    virtual void applyStyles(const QList<StyleRange> &ranges) = 0;

    // The changes made between the two calls form one step: none of them is kept for undo, and
    // a view shows only their outcome. The calls do not nest.
    virtual void beginChanges() = 0;
    virtual void endChanges() = 0;

    virtual void scrollToTop() = 0;
};

} // namespace lumivu
