#pragma once

#include <QString>

namespace lumivu
{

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

    virtual void scrollToTop() = 0;
};

} // namespace lumivu
