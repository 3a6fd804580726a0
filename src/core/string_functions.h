#pragma once

#include <QString>

// Text functions whose meaning differs from Qt's own: fields count from 1, and numbers are read
// the forgiving way a user's text field needs.
namespace lumivu
{

// The number at the start of the text: leading spaces and tabs are skipped, then an optional
// sign, digits and an optional fraction are read; anything after the number is ignored. A text
// that does not start with a number gives 0. No exponents, no thousands separators.
double Val(const QString &text);

// A double as a 32-bit integer: the fraction is cut toward zero, values beyond the 32-bit range
// are clamped to its ends, and NaN gives 0.
qint32 CvtReal64ToSInt32(double value);

// Field number `index` (from 1) of `text` split at `delimiter`; a text without the delimiter is
// its own first field; an index past the last field gives the empty text.
QString NthField(const QString &text, const QString &delimiter, int index);

} // namespace lumivu
