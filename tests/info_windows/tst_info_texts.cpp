/*
 * Checks the raw info texts, and the styles they get from `ApplyTagMarkup`, without any window.
 * For the help text it checks its 52 carriage-return lines, which lines are fixed word for word
 * and which need only some prose, and that only b, i and font tags and the lt and gt entities
 * appear. The about credits, disclaimer and rights notice are checked similarly, with the
 * disclaimer embedded in the credits at 10 points. Both style tests go through `ApplyMarkup`,
 * which fixes the 12 point base, and `CompareStyles`, which walks the result line by line against
 * a per-line expectation.
 */
#include "core/about_texts.h"
#include "core/help_text.h"
#include "core/tag_markup.h"
#include "info_windows/text_document_styled_text.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <QtTest>

using namespace lumivu;

namespace
{

// Characters no tag touches keep this size, so every expectation below uses it for plain text and
// line ends.
constexpr int kFieldSize = 12;

QStringList HelpLines()
{
    // Splitting on `'\r'` alone sees every line because `helpTextIsFiftyTwoPlainLines` shows the
    // text has no `'\n'`.
    return HelpText().split(QLatin1Char('\r'));
}

// Applies the markup on a field of the usual 12 points.
void ApplyMarkup(QTextDocument &document, TextDocumentStyledText &field, const QString &markup,
                 TagMarkupForm form)
{
    // The default font is set before `setText`, so text outside any font tag reads back as 12
    // points. A font tag's close restores whatever size it saved from the text.
    QFont font = document.defaultFont();
    font.setPointSize(kFieldSize);
    document.setDefaultFont(font);
    field.setText(markup);
    ApplyTagMarkup(field, form);
}

// Every character of the styled text against the style expected for it, which is plain at
// the field's size unless styled says otherwise.
void CompareStyles(const TextDocumentStyledText &field,
                   const std::function<CharacterStyle(int line, int column)> &styled)
{
    const QStringList lines = field.text().split(QLatin1Char('\r'));
    int position = 0;
    for (int line = 0; line < lines.size(); ++line) {
        // Column equal to the line's length is the `'\r'` after it, expected plain at the field
        // size. `position` then moves on to the next line's first character.
        for (int column = 0; column <= lines.at(line).size(); ++column, ++position) {
            if (position == field.length())
                return;
            const CharacterStyle expected = column < lines.at(line).size()
                                                ? styled(line + 1, column)
                                                : CharacterStyle{false, false, kFieldSize};
            const CharacterStyle actual = field.characterStyle(position);
            QVERIFY2(actual == expected,
                     qPrintable(QStringLiteral("line %1 column %2").arg(line + 1).arg(column)));
        }
    }
}

} // namespace

class InfoTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void helpTextIsFiftyTwoPlainLines()
    {
        const QString text = HelpText();
        QCOMPARE(HelpLines().size(), 52);
        QVERIFY(!text.contains(QLatin1Char('\n')));
        for (QChar c : text)
            QVERIFY((c.unicode() >= 0x20 && c.unicode() < 0x7f) || c == QLatin1Char('\r'));
    }

    void helpTextFixedLines_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("expected");

        const QList<std::pair<int, const char *>> fixed{
            {1, R"(<font size="14"><b>Lumivu Enabler - Help</b></font>)"},
            {2, ""},
            {4, ""},
            {6, ""},
            {8, ""},
            {9, ""},
            {10, "<b>Step 1: Creating photos.rss</b>"},
            {12, ""},
            {13, "<i>Example:</i>"},
            {15, ""},
            {16, "my_album/"},
            {17, "      index.html"},
            {18, "      index2.html"},
            {19, "      index3.html"},
            {20, "      Images/"},
            {21, "            1.jpg"},
            {22, "            2.jpg"},
            {23, "               ..."},
            {24, "            36.jpg"},
            {25, "      Pages/"},
            {26, "            1.html"},
            {27, "            2.html"},
            {28, "               ..."},
            {29, "            36.html"},
            {30, "      Resources/"},
            {31, "               ..."},
            {32, "      Thumbnails/"},
            {33, "            1.jpg"},
            {34, "            2.jpg"},
            {35, "               ..."},
            {36, "            36.jpg"},
            {37, ""},
            {39, ""},
            {40, "- Number of Photos:       36"},
            {41, "- Link to Picture Pages:   Pages/&lt;N&gt;.html"},
            {42, "- Link to Pictures:           Images/&lt;N&gt;.jpg"},
            {43, "- Link to Thumbnails:      Thumbnails/&lt;N&gt;.jpg"},
            {44, ""},
            {46, "    "},
            {47, "    "},
            {48, "<b>Step 2: Enabling RSS Autodiscovery</b>"},
            {50, ""},
            {51, ""},
            {52, R"(The web album is now "Lumivu Enabled".)"},
        };
        for (const auto &[line, text] : fixed)
            QTest::addRow("line %d", line) << line << QString::fromLatin1(text);
    }

    void helpTextFixedLines()
    {
        QFETCH(int, line);
        QFETCH(QString, expected);
        QCOMPARE(HelpLines().at(line - 1), expected);
    }

    void helpTextProseLines()
    {
        const QStringList lines = HelpLines();
        for (int line : {3, 5, 7, 11, 14, 38, 45, 49})
            QVERIFY2(!lines.at(line - 1).trimmed().isEmpty(), qPrintable(QString::number(line)));
        const QString placeholders = lines.at(10);
        QVERIFY(placeholders.contains(QLatin1String("<i>relative</i>")));
        QVERIFY(placeholders.contains(QLatin1String("(&lt;N&gt;)")));
        QVERIFY(placeholders.contains(QLatin1String("&lt;NN&gt;, &lt;NNN&gt;, etc.")));
        QVERIFY(lines.at(44).contains(QLatin1String("my_album/")));
    }

    void helpTextKeepsToItsMarkup()
    {
        const QString text = HelpText();
        // Only the font, bold and italic tags, and every "<" closed.
        static const QRegularExpression tag(QStringLiteral("<([^>]*)>"));
        // Accepts `b` and `i` with or without a slash, the font close, and an opening font tag
        // with size 14 exactly. Any other size or attribute fails.
        static const QRegularExpression known(
            QStringLiteral(R"(^(/?b|/?i|/font|font size="14")$)"));
        QString untagged = text;
        for (const QRegularExpressionMatch &match : tag.globalMatch(text))
            QVERIFY2(known.match(match.captured(1)).hasMatch(), qPrintable(match.captured()));
        // With every tag gone, a remaining bracket would be a stray one in the raw text. Brackets
        // the reader sees must come from entities.
        untagged.remove(tag);
        QVERIFY(!untagged.contains(QLatin1Char('<')));
        QVERIFY(!untagged.contains(QLatin1Char('>')));
        // Only the two entities.
        untagged.remove(QLatin1String("&lt;")).remove(QLatin1String("&gt;"));
        QVERIFY(!untagged.contains(QLatin1Char('&')));
    }

    void helpTextStyles()
    {
        QTextDocument document;
        TextDocumentStyledText field(document);
        ApplyMarkup(document, field, HelpText(), TagMarkupForm::HelpText);

        const QString text = field.text();
        const QStringList lines = text.split(QLatin1Char('\r'));
        QCOMPARE(lines.size(), 52);
        QCOMPARE(lines.at(0), QStringLiteral("Lumivu Enabler - Help"));
        QCOMPARE(lines.at(9), QStringLiteral("Step 1: Creating photos.rss"));
        QCOMPARE(lines.at(12), QStringLiteral("Example:"));
        QCOMPARE(lines.at(47), QStringLiteral("Step 2: Enabling RSS Autodiscovery"));
        QVERIFY(lines.at(10).contains(QLatin1String("(<N>)")));
        QVERIFY(lines.at(10).contains(QLatin1String("<NN>, <NNN>, etc.")));
        QCOMPARE(lines.at(40), QStringLiteral("- Link to Picture Pages:   Pages/<N>.html"));
        QCOMPARE(lines.at(41), QStringLiteral("- Link to Pictures:           Images/<N>.jpg"));
        QCOMPARE(lines.at(42), QStringLiteral("- Link to Thumbnails:      Thumbnails/<N>.jpg"));
        QVERIFY(!text.contains(QLatin1Char('&')));
        // What angle brackets remain are the placeholders'.
        QString rest = text;
        // `"<N+>"` removes placeholders such as `"<N>"`, `"<NN>"` and `"<NNN>"`. A bracket left
        // over would be a tag or entity that survived.
        rest.remove(QRegularExpression(QStringLiteral("<N+>")));
        QVERIFY(!rest.contains(QLatin1Char('<')));
        QVERIFY(!rest.contains(QLatin1Char('>')));

        const int relative = static_cast<int>(lines.at(10).indexOf(QLatin1String("relative")));
        QVERIFY(relative > 0);
        CompareStyles(field, [relative](int line, int column) -> CharacterStyle {
            switch (line) {
            case 1:
                return {true, false, 14};
            case 10:
            case 48:
                return {true, false, kFieldSize};
            case 11:
                return {false, column >= relative && column < relative + 8, kFieldSize};
            case 13:
                return {false, true, kFieldSize};
            default:
                return {false, false, kFieldSize};
            }
        });
    }

    void disclaimerIsOneCapitalLine()
    {
        const QString disclaimer = AboutDisclaimer();
        // Exactly 592 characters. Equality with its upper-case copy shows it holds no lower-case
        // letter.
        QCOMPARE(disclaimer.size(), 592);
        QCOMPARE(disclaimer, disclaimer.toUpper());
        QVERIFY(!disclaimer.contains(QLatin1Char('\r')));
        QVERIFY(!disclaimer.contains(QLatin1Char('\n')));
        QVERIFY(!disclaimer.contains(QLatin1Char('<')));
        QVERIFY(!disclaimer.contains(QLatin1Char('&')));
    }

    void creditsAndNoticeLines()
    {
        // Five lines: a bold label, the holder line, an empty line, a bold label, and the
        // disclaimer wrapped in a 10 point font tag.
        const QStringList credits = AboutCreditsText().split(QLatin1Char('\r'));
        QCOMPARE(credits.size(), 5);
        QCOMPARE(credits.at(0), QStringLiteral("<b>Author:</b>"));
        // The rights holder, named the same in the credits and the notice.
        QCOMPARE(credits.at(1), QStringLiteral("      The Lumivu Enabler Authors"));
        QCOMPARE(credits.at(2), QString());
        QCOMPARE(credits.at(3), QStringLiteral("<b>Disclaimer:</b>"));
        QCOMPARE(credits.at(4), QStringLiteral("<font size=\"10\">") + AboutDisclaimer() +
                                    QStringLiteral("</font>"));

        const QStringList notice = AboutRightsNotice().split(QLatin1Char('\r'));
        QCOMPARE(notice.size(), 2);
        QCOMPARE(notice.at(0), QString::fromUtf8("\u00a9 2026 The Lumivu Enabler Authors,"));
        QVERIFY(!notice.at(1).isEmpty());
    }

    void creditsStyles()
    {
        QTextDocument document;
        TextDocumentStyledText field(document);
        ApplyMarkup(document, field, AboutCreditsText(), TagMarkupForm::AboutCredits);

        const QStringList lines = field.text().split(QLatin1Char('\r'));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), QStringLiteral("Author:"));
        QCOMPARE(lines.at(3), QStringLiteral("Disclaimer:"));
        QCOMPARE(lines.at(4), AboutDisclaimer());
        CompareStyles(field, [](int line, int) -> CharacterStyle {
            switch (line) {
            case 1:
            case 4:
                return {true, false, kFieldSize};
            case 5:
                return {false, false, 10};
            default:
                return {false, false, kFieldSize};
            }
        });
    }
};

QTEST_MAIN(InfoTextsTest)
#include "tst_info_texts.moc"
