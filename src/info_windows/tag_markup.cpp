#include "info_windows/tag_markup.h"

#include "info_windows/styled_text.h"

#include "framework/string_functions.h"

namespace lumivu
{

namespace
{

// The size a font tag sets: the first quoted value in it, whatever attribute holds it.
int fontTagSize(const QString &tagText)
{
    using namespace framework;
    return CvtReal64ToSInt32(Val(NthField(tagText, QStringLiteral("\""), 2)));
}

QString firstWord(const QString &text)
{
    return framework::NthField(text, QStringLiteral(" "), 1);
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
        const QString name = firstWord(tagText);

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
        const QString name = firstWord(text.mid(ampersand + 1, semicolon - ampersand - 1));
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
