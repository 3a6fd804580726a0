#include "core/string_functions.h"

#include <cmath>
#include <limits>

namespace lumivu
{

double Val(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    bool anyDigit = i > digitsStart;
    if (i < n && text[i] == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        anyDigit = anyDigit || i > fractionStart;
    }
    if (!anyDigit)
        return 0.0;
    bool ok = false;
    const double value = QStringView(text).mid(start, i - start).toDouble(&ok);
    return ok ? value : 0.0;
}

qint32 CvtReal64ToSInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    // Clamping before the cast keeps an out-of-range double from being converted to qint32.
    if (truncated >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (truncated <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(truncated);
}

QString NthField(const QString &text, const QString &delimiter, int index)
{
    if (index < 1)
        return {};
    if (delimiter.isEmpty())
        return index == 1 ? text : QString();
    qsizetype from = 0;
    for (int field = 1; field < index; ++field) {
        const qsizetype next = text.indexOf(delimiter, from);
        if (next < 0)
            return {};
        // Empty fields count too: in "a,,b" split at ",", field 2 is empty and field 3 is "b".
        from = next + delimiter.size();
    }
    const qsizetype end = text.indexOf(delimiter, from);
    // When no delimiter follows, -1 takes the rest of the text.
    return text.mid(from, end < 0 ? -1 : end - from);
}

} // namespace lumivu
