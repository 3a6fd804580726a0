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
    if (truncated >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (truncated <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(truncated);
}

int InStr(int start, const QString &text, const QString &find)
{
    if (find.isEmpty())
        return 0;
    const qsizetype from = start > 1 ? start - 1 : 0;
    if (from >= text.size())
        return 0;
    const qsizetype found = text.indexOf(find, from);
    return found < 0 ? 0 : int(found + 1);
}

QString Mid(const QString &text, int start, int length)
{
    if (length <= 0)
        return {};
    const qsizetype from = start > 1 ? start - 1 : 0;
    if (from >= text.size())
        return {};
    return text.mid(from, length);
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
        from = next + delimiter.size();
    }
    const qsizetype end = text.indexOf(delimiter, from);
    return text.mid(from, end < 0 ? -1 : end - from);
}

QString Replace(const QString &text, const QString &find, const QString &replacement)
{
    if (find.isEmpty())
        return text;
    const qsizetype found = text.indexOf(find);
    if (found < 0)
        return text;
    QString result = text;
    result.replace(found, find.size(), replacement);
    return result;
}

QString ReplaceLineEndings(const QString &text, const QString &lineEnd)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            result += lineEnd;
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            result += lineEnd;
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace lumivu
