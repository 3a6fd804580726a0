#include "info_windows/tag_markup.h"

#include "info_windows/styled_text.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lumivu
{

namespace
{

// Field number (counted from 1) of text split at delimiter; a text without the delimiter is
// its own first field, and a field past the last one is empty.
QString nthField(const QString &text, QChar delimiter, int number)
{
    const QStringList fields = text.split(delimiter);
    return number >= 1 && number <= fields.size() ? fields.at(number - 1) : QString();
}

bool isDigit(const QString &text, qsizetype at)
{
    return at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9');
}

qsizetype skipDigits(const QString &text, qsizetype at)
{
    while (isDigit(text, at))
        ++at;
    return at;
}

// The number the text starts with (after leading spaces): an optional sign, digits with an
// optional fraction and exponent. 0 when the text does not start with one.
double leadingNumber(const QString &text)
{
    qsizetype begin = 0;
    while (begin < text.size() && text.at(begin) == QLatin1Char(' '))
        ++begin;
    qsizetype end = begin;
    if (end < text.size() && (text.at(end) == QLatin1Char('+') || text.at(end) == QLatin1Char('-')))
        ++end;
    const qsizetype digits = end;
    end = skipDigits(text, end);
    bool hasDigits = end > digits;
    if (end < text.size() && text.at(end) == QLatin1Char('.')) {
        const qsizetype fraction = skipDigits(text, end + 1);
        hasDigits = hasDigits || fraction > end + 1;
        end = fraction;
    }
    if (!hasDigits)
        return 0;
    if (end < text.size() &&
        (text.at(end) == QLatin1Char('e') || text.at(end) == QLatin1Char('E'))) {
        qsizetype exponent = end + 1;
        if (exponent < text.size() &&
            (text.at(exponent) == QLatin1Char('+') || text.at(exponent) == QLatin1Char('-')))
            ++exponent;
        if (isDigit(text, exponent))
            end = skipDigits(text, exponent);
    }
    // Out of range gives infinity, which the caller clamps.
    return text.mid(begin, end - begin).toDouble();
}

// Cut toward zero and kept within 32 bits.
int toInt32(double value)
{
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::trunc(std::clamp(value, Lowest, Highest)));
}

// The size a font tag sets: the first quoted value in it, whatever attribute holds it.
int fontTagSize(const QString &tagText)
{
    return toInt32(leadingNumber(nthField(tagText, QLatin1Char('"'), 2)));
}

bool isName(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// Removes every tag, first to last; each one styles the text from its place to the end.
// Each round reads the text afresh, so positions are right after every removal.
void applyTags(StyledText &field)
{
    // The size in force where the last font tag stood, which its closing tag puts back.
    int savedSize = 0;
    for (;;) {
        const QString text = field.text();
        const qsizetype open = text.indexOf(QLatin1Char('<'));
        if (open < 0)
            return;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        // No tag can follow a "<" that is never closed; what is left stays text.
        if (close < 0)
            return;
        const QString tagText = text.mid(open + 1, close - open - 1);
        const QString name = nthField(tagText, QLatin1Char(' '), 1);

        const int start = static_cast<int>(open);
        const int tagLength = static_cast<int>(close - open + 1);
        field.setSelection(start, tagLength);
        field.replaceSelection(QString());
        field.setSelection(start, static_cast<int>(text.size()) - start - tagLength);

        if (isName(name, "b")) {
            field.setSelectionBold(true);
        } else if (isName(name, "/b")) {
            field.setSelectionBold(false);
        } else if (isName(name, "i")) {
            field.setSelectionItalic(true);
        } else if (isName(name, "/i")) {
            field.setSelectionItalic(false);
        } else if (isName(name, "font")) {
            const int size = fontTagSize(tagText);
            savedSize = field.selectionPointSize();
            field.setSelectionPointSize(size);
        } else if (isName(name, "/font")) {
            field.setSelectionPointSize(savedSize);
        }
    }
}

// Turns "&lt;" and "&gt;" back into "<" and ">". An entity runs from "&" to the first ";"
// after it; its name is what lies between, up to the first space. An "&" that begins no known
// entity is left as text and the search goes on after it.
void applyEntities(StyledText &field)
{
    qsizetype from = 0;
    for (;;) {
        const QString text = field.text();
        const qsizetype ampersand = text.indexOf(QLatin1Char('&'), from);
        if (ampersand < 0)
            return;
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), ampersand);
        // Without a ";" no later "&" can begin an entity either.
        if (semicolon < 0)
            return;
        const QString name =
            nthField(text.mid(ampersand + 1, semicolon - ampersand - 1), QLatin1Char(' '), 1);
        from = ampersand + 1;

        QString bracket;
        if (isName(name, "lt"))
            bracket = QStringLiteral("<");
        else if (isName(name, "gt"))
            bracket = QStringLiteral(">");
        else
            continue;
        field.setSelection(static_cast<int>(ampersand),
                           static_cast<int>(semicolon - ampersand + 1));
        field.replaceSelection(bracket);
    }
}

} // namespace

void ApplyTagMarkup(StyledText &field, TagMarkupForm form)
{
    applyTags(field);
    if (form == TagMarkupForm::HelpText)
        applyEntities(field);
    field.scrollToTop();
    field.setSelection(-1, 0);
}

} // namespace lumivu
