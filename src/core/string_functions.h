#pragma once

#include <QString>

// Text functions whose meaning differs from Qt's own: positions count from 1 and 0 means "not
// found", Replace changes the first occurrence only, and numbers are read the forgiving way a
// user's text field needs.
namespace lumivu
{

// The number at the start of the text: leading spaces and tabs are skipped, then an optional
// sign, digits and an optional fraction are read; anything after the number is ignored. A text
// that does not start with a number gives 0. No exponents, no thousands separators.
double Val(const QString &text);

// A double as a 32-bit integer: the fraction is cut toward zero, values beyond the 32-bit range
// are clamped to its ends, and NaN gives 0.
qint32 CvtReal64ToSInt32(double value);

// Position (from 1) of the first occurrence of `find` in `text` at or after `start` (from 1;
// 0 and 1 both search from the first character); 0 when there is none or `find` is empty.
int InStr(int start, const QString &text, const QString &find);

// `length` characters of `text` from position `start` (from 1); clamped to the text.
QString Mid(const QString &text, int start, int length);

// Field number `index` (from 1) of `text` split at `delimiter`; a text without the delimiter is
// its own first field; an index past the last field gives the empty text.
QString NthField(const QString &text, const QString &delimiter, int index);

// `text` with the first occurrence of `find` replaced by `replacement`.
QString Replace(const QString &text, const QString &find, const QString &replacement);

// `text` with every line end replaced by `lineEnd`; CR, LF and the pair CR LF each count as one.
QString ReplaceLineEndings(const QString &text, const QString &lineEnd);

} // namespace lumivu
