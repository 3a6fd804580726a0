/*
 * Checks `ApplyTagMarkup` directly on a `TextDocumentStyledText`. A table of markups gives the
 * exact text and per-character styles expected. `sameFieldAsTagByTag` compares the routine with
 * `ApplyTagByTag` on 150 generated markups. `ApplyTagByTag` is a reference that edits the field
 * one tag and one entity at a time through the `StyledText` calls. A few fixed cases cover the
 * saved font size, undo history and repeated runs. Routine and reference are compared on text,
 * block count, the format of every character including paragraph separators, and the final
 * selection. Most tests use `m_document`, which `init` resets to 12 points before each test.
 */
#include "core/tag_markup.h"
#include "info_windows/text_document_styled_text.h"

#include "core/string_functions.h"

#include <QFont>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace lumivu;

namespace
{

// A stretch of the styled result: its text and the style every character of it has.
struct Span {
    QString text;
    CharacterStyle style;
};

// flags: "b" bold, "i" italic, "bi" both, "" plain.
Span MakeSpan(const char *text, const char *flags = "", int pointSize = 12)
{
    // Flags are read as a set of letters, so `"ib"` gives the same style as `"bi"`.
    const QByteArray f(flags);
    return {QString::fromLatin1(text), {f.contains('b'), f.contains('i'), pointSize}};
}

constexpr int kFieldSize = 12;

// Positions counted from 1, 0 for none, as the plain routine counts them.
int InStr(int start, const QString &text, const QString &find)
{
    // Turns the 0-based `indexOf` into a 1-based result, with -1 (not found) becoming 0, and
    // treats a start below 1 as 1. For example, `InStr(0, "a<b", "<")` is 2.
    return int(text.indexOf(find, std::max(start, 1) - 1)) + 1;
}

QString Mid(const QString &text, int start, int length)
{
    // Start counts from 1, so `Mid("<b>", 2, 1)` is `"b"`.
    return text.mid(start - 1, length);
}

bool IsName(const QString &name, const char *expected)
{
    // Case is ignored, so `"B"` and `"/I"` match their lower-case names.
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// The markup applied the plain way, one tag at a time: read the whole text, take its first tag
// out, style everything after it, start again; then the entities likewise. The routine must
// leave the field exactly as this does.
void ApplyTagByTag(StyledText &field, TagMarkupForm form)
{
    using namespace lumivu;
    // Starting at 0 is why a `"</font>"` before any font tag sets size 0, as the "close before any
    // font sets 0" row expects.
    int savedSize = 0;
    for (;;) {
        // The text is read anew on each pass because each removal shifts every later position.
        const QString text = field.text();
        const int open = InStr(0, text, QStringLiteral("<"));
        // A `"<"` with no `">"` anywhere after it ends the tag loop, leaving any later text as it
        // is. In `"a<b<i>c"` the first `"<"` pairs with the only `">"`, making one tag named
        // `"b<i"`.
        const int close = open == 0 ? 0 : InStr(open, text, QStringLiteral(">"));
        if (close == 0)
            break;
        const int length = close - open + 1;
        // For `"<b>"` at position 1: close is 3, length 3, and `tagText` is `Mid(text, 2, 1)`,
        // which is `"b"`.
        const QString tagText = Mid(text, open + 1, length - 2);
        // The name is the text before the first space, so `"< b>"` has an empty name and `'<b
        // class="x">'` is named `"b"`, as the table rows expect.
        const QString name = NthField(tagText, QStringLiteral(" "), 1);
        field.setSelection(open - 1, length);
        field.replaceSelection(QString());
        // After the tag is deleted, the selection starts where it stood and runs to the end, so
        // the style applies to everything after the tag.
        field.setSelection(open - 1, int(text.size()) - open);
        if (IsName(name, "b")) {
            field.setSelectionBold(true);
        } else if (IsName(name, "/b")) {
            field.setSelectionBold(false);
        } else if (IsName(name, "i")) {
            field.setSelectionItalic(true);
        } else if (IsName(name, "/i")) {
            field.setSelectionItalic(false);
        } else if (IsName(name, "font")) {
            // The size comes from the first quoted value. Its leading number is cut toward zero
            // and kept within 32 bits, so `"10.9pt"` gives 10, `"-3.7"` gives -3, and an unquoted
            // size gives 0.
            const int size = CvtReal64ToSInt32(Val(NthField(tagText, QStringLiteral("\""), 2)));
            // Saves the size of the character that followed the tag; each font tag overwrites it.
            // For `"<font size="10">t1<font size="14">t2</font>t3</font>t4"` the second tag saves
            // 10, so both closes set 10 and t4 ends at 10, not 12.
            savedSize = field.selectionPointSize();
            field.setSelectionPointSize(size);
        } else if (IsName(name, "/font")) {
            field.setSelectionPointSize(savedSize);
        }
    }
    // An "&" that begins no known entity stays, and the search goes on after it.
    int from = 0;
    // Only the help form turns entities back. Credits keep `"&lt;"` and `"&gt;"` as written.
    while (form == TagMarkupForm::HelpText) {
        const QString text = field.text();
        // The search starts just after the last ampersand examined, so a skipped `"&amp;"` is not
        // found again.
        const int ampersand = InStr(from + 1, text, QStringLiteral("&"));
        // With no `";"` after the ampersand, the entity loop ends, so in `"&lt;b&gt; & c"` the
        // last `"&"` stays.
        const int semicolon = ampersand == 0 ? 0 : InStr(ampersand, text, QStringLiteral(";"));
        if (semicolon == 0)
            break;
        const int length = semicolon - ampersand + 1;
        // The name runs from after `"&"` to the first space. `"& lt;"` has an empty name and
        // stays, while `"&lt x;"` is named `"lt"`, so the whole span becomes `"<"`.
        const QString name = NthField(Mid(text, ampersand + 1, length - 2), QStringLiteral(" "), 1);
        from = ampersand;
        if (!IsName(name, "lt") && !IsName(name, "gt"))
            continue;
        // Replacing the selection with one character lets it take the format where the entity
        // stood, as the "entities take the style around them" row checks.
        field.setSelection(ampersand - 1, length);
        field.replaceSelection(IsName(name, "lt") ? QStringLiteral("<") : QStringLiteral(">"));
    }
    field.scrollToTop();
    // The styles test expects selection start 0 and length 0 after the routine, and the routine
    // must match this ending.
    field.setSelection(-1, 0);
}

// Every property of every character's format, paragraph separators included.
QList<QMap<int, QVariant>> CharacterFormats(const QTextDocument &m_document)
{
    QList<QMap<int, QVariant>> formats;
    // One entry per character in document order. Between blocks, the next block's character format
    // stands for the separator, so a separator formatted differently also fails the comparison.
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            for (int i = 0; i < it.fragment().length(); ++i)
                formats.append(it.fragment().charFormat().properties());
        }
        if (block.next().isValid())
            formats.append(block.next().charFormat().properties());
    }
    return formats;
}

// Markup made of the pieces that matter to the tags and entities, and of plain text.
QString GeneratedMarkup(QRandomGenerator &random)
{
    // Malformed tags and entities sit beside well-formed ones, and `"\r"` appears twice so line
    // breaks come up more often.
    static const char *const pieces[] = {
        "<b>",
        "</b>",
        "<i>",
        "</I>",
        "<font size=\"14\">",
        "<font size=\"9.5\">",
        "</font>",
        "<FONT>",
        "<font x=\"0\">",
        "<br>",
        "< b>",
        "<>",
        "<b class=\"x\">",
        "&lt;",
        "&gt;",
        "&amp;",
        "& lt;",
        "&lt x;",
        "&",
        ";",
        "<",
        ">",
        "\r",
        "\r",
        "word",
        "text",
        " ",
        "xy",
    };
    QString markup;
    // Upper bound exclusive, so each markup has 1 to 39 pieces.
    const int count = int(random.bounded(1, 40));
    for (int i = 0; i < count; ++i)
        markup += QLatin1String(pieces[random.bounded(int(std::size(pieces)))]);
    return markup;
}

// Some characters styled beforehand, as a field's own text may be.
void StyleBeforehand(TextDocumentStyledText &field, quint32 seed)
{
    // A fresh generator from the seed gives both fields the same three stylings when they are
    // called with the same seed.
    QRandomGenerator random(seed);
    for (int i = 0; i < 3; ++i) {
        // Start runs from 0 to the length inclusive, and selection length from 0 to 7. Sizes below
        // run from -1 to 29, covering zero and negative point sizes.
        field.setSelection(int(random.bounded(field.length() + 1)), int(random.bounded(8)));
        switch (random.bounded(3)) {
        case 0:
            field.setSelectionBold(true);
            break;
        case 1:
            field.setSelectionItalic(true);
            break;
        default:
            field.setSelectionPointSize(int(random.bounded(-1, 30)));
        }
    }
}

} // namespace

// Registering these types lets them be used as `QTest` data columns.
Q_DECLARE_METATYPE(QList<Span>)
Q_DECLARE_METATYPE(TagMarkupForm)

class TagMarkupTest : public QObject
{
    Q_OBJECT

private:
    QTextDocument m_document;

private slots:
    // Runs before each test, so the shared document starts at 12 points whatever an earlier test
    // did to its font.
    void init()
    {
        QFont font = m_document.defaultFont();
        font.setPointSize(kFieldSize);
        m_document.setDefaultFont(font);
    }

    void styles_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<TagMarkupForm>("form");
        QTest::addColumn<QList<Span>>("expected");

        const auto credits = TagMarkupForm::AboutCredits;
        const auto help = TagMarkupForm::HelpText;

        // Each row lists spans: their texts joined must equal the field's text, and each character
        // must carry its span's style.
        QTest::newRow("no tags") << "plain\rtext > here" << credits
                                 << QList{MakeSpan("plain\rtext > here")};
        QTest::newRow("empty text") << "" << help << QList<Span>{};
        QTest::newRow("bold on and off")
            << "<b>word</b> more" << credits << QList{MakeSpan("word", "b"), MakeSpan(" more")};
        QTest::newRow("unclosed bold runs to the end")
            << "a<b>bold\rto the end" << credits
            << QList{MakeSpan("a"), MakeSpan("bold\rto the end", "b")};
        // Bold is a flag, not a count: one `"</b>"` ends two `"<b>"` tags.
        QTest::newRow("flags are not counted") << "<b>one<b>two</b>three" << credits
                                               << QList{MakeSpan("onetwo", "b"), MakeSpan("three")};
        QTest::newRow("bold and italic combine")
            << "<i>a<b>b</i>c</b>d" << credits
            << QList{MakeSpan("a", "i"), MakeSpan("b", "bi"), MakeSpan("c", "b"), MakeSpan("d")};
        QTest::newRow("tag names ignore case")
            << "<B>x</B>y<I>z" << credits
            << QList{MakeSpan("x", "b"), MakeSpan("y"), MakeSpan("z", "i")};
        QTest::newRow("font and its close") << R"(<font size="14">big</font>normal)" << credits
                                            << QList{MakeSpan("big", "", 14), MakeSpan("normal")};
        QTest::newRow("nested fonts do not unwind")
            << R"(<font size="10">t1<font size="14">t2</font>t3</font>t4)" << credits
            << QList{MakeSpan("t1", "", 10), MakeSpan("t2", "", 14), MakeSpan("t3", "", 10),
                     MakeSpan("t4", "", 10)};
        QTest::newRow("close before any font sets 0")
            << "a</font>b" << credits << QList{MakeSpan("a"), MakeSpan("b", "", 0)};
        QTest::newRow("unquoted size is 0")
            << "<font size=14>x" << credits << QList{MakeSpan("x", "", 0)};
        QTest::newRow("non-numeric size is 0")
            << R"(<font size="big">x)" << credits << QList{MakeSpan("x", "", 0)};
        QTest::newRow("first quoted value is the size")
            << R"(<font face="9" size="14">x)" << credits << QList{MakeSpan("x", "", 9)};
        QTest::newRow("size is the leading number, cut toward zero")
            << R"(<font size="10.9pt">a<font size="-3.7">b)" << credits
            << QList{MakeSpan("a", "", 10), MakeSpan("b", "", -3)};
        QTest::newRow("size is kept within 32 bits")
            << R"(<font size="99999999999">a<font size="-99999999999">b)" << credits
            << QList{MakeSpan("a", "", 2147483647), MakeSpan("b", "", -2147483647 - 1)};
        QTest::newRow("name followed by attributes")
            << R"(<b class="x">bold)" << credits << QList{MakeSpan("bold", "b")};
        QTest::newRow("space after the bracket is an empty name")
            << "< b>text" << credits << QList{MakeSpan("text")};
        QTest::newRow("empty brackets removed") << "a<>b" << credits << QList{MakeSpan("ab")};
        QTest::newRow("unknown tag breaks no line")
            << "one<br>two" << credits << QList{MakeSpan("onetwo")};
        QTest::newRow("two opening brackets make one tag")
            << "a<b<i>c" << credits << QList{MakeSpan("ac")};
        QTest::newRow("tag at the very end")
            << "<b>x</b>y<i>" << credits << QList{MakeSpan("x", "b"), MakeSpan("y")};
        QTest::newRow("font at the very end")
            << R"(end<font size="20">)" << credits << QList{MakeSpan("end")};
        QTest::newRow("unclosed bracket ends the tags, leaving the text")
            << "a<b>b</b> 1 < 2 and more" << credits
            << QList{MakeSpan("a"), MakeSpan("b", "b"), MakeSpan(" 1 < 2 and more")};

        QTest::newRow("entities take the style around them")
            << "<b>&lt;N&gt;</b> text" << help << QList{MakeSpan("<N>", "b"), MakeSpan(" text")};
        QTest::newRow("entities are never read as tags")
            << "&lt;b&gt;x" << help << QList{MakeSpan("<b>x")};
        QTest::newRow("unknown entity left, later ones turned back")
            << "a &amp; b &lt;c&gt;" << help << QList{MakeSpan("a &amp; b <c>")};
        QTest::newRow("bare ampersand left, later entities turned back")
            << "Q & A &lt;x&gt;" << help << QList{MakeSpan("Q & A <x>")};
        QTest::newRow("ampersand without a semicolon left")
            << "&lt;b&gt; & c" << help << QList{MakeSpan("<b> & c")};
        QTest::newRow("unclosed bracket, then entities")
            << "<i>x</i> a < b &gt; c" << help << QList{MakeSpan("x", "i"), MakeSpan(" a < b > c")};
        QTest::newRow("about credits leave entities alone")
            << "<b>&lt;N&gt;</b>" << credits << QList{MakeSpan("&lt;N&gt;", "b")};
    }

    void styles()
    {
        QFETCH(QString, markup);
        QFETCH(TagMarkupForm, form);
        QFETCH(QList<Span>, expected);

        TextDocumentStyledText field(m_document);
        field.setText(markup);
        // A selection left from before must not survive; the routine ends with none.
        field.setSelection(1, 2);
        ApplyTagMarkup(field, form);

        QString expectedText;
        for (const Span &s : expected)
            expectedText += s.text;
        QCOMPARE(field.text(), expectedText);

        int position = 0;
        for (const Span &s : expected) {
            for (qsizetype i = 0; i < s.text.size(); ++i, ++position) {
                const CharacterStyle style = field.characterStyle(position);
                QVERIFY2(style == s.style, qPrintable(QStringLiteral("at %1: bold %2 italic %3 "
                                                                     "size %4")
                                                          .arg(position)
                                                          .arg(style.bold)
                                                          .arg(style.italic)
                                                          .arg(style.pointSize)));
            }
        }
        // The ending leaves nothing selected.
        QCOMPARE(field.selectionStart(), 0);
        QCOMPARE(field.selectionLength(), 0);
    }

    void sameFieldAsTagByTag_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<TagMarkupForm>("form");
        QTest::addColumn<quint32>("styleSeed");

        // The fixed seed generates the same 150 markups on every run. Rows alternate between the
        // two forms, and every third row gets a style seed, while 0 means no styling beforehand.
        QRandomGenerator random(20240610);
        for (int i = 0; i < 150; ++i) {
            const QString markup = GeneratedMarkup(random);
            const quint32 styleSeed = i % 3 == 0 ? random.generate() : 0;
            QTest::addRow("%d", i)
                << markup << (i % 2 ? TagMarkupForm::HelpText : TagMarkupForm::AboutCredits)
                << styleSeed;
        }
    }

    void sameFieldAsTagByTag()
    {
        QFETCH(QString, markup);
        QFETCH(TagMarkupForm, form);
        QFETCH(quint32, styleSeed);

        QTextDocument expectedDocument;
        // Both documents start from the same 12 point font, so only the two markup runs can make
        // them differ.
        expectedDocument.setDefaultFont(m_document.defaultFont());
        TextDocumentStyledText expected(expectedDocument);
        TextDocumentStyledText field(m_document);
        for (TextDocumentStyledText *f : {&expected, &field}) {
            f->setText(markup);
            if (styleSeed != 0)
                StyleBeforehand(*f, styleSeed);
        }
        ApplyTagByTag(expected, form);
        ApplyTagMarkup(field, form);

        QCOMPARE(field.text(), expected.text());
        // Comparing block counts catches a line break gained or lost on one side only.
        QCOMPARE(m_document.blockCount(), expectedDocument.blockCount());
        QCOMPARE(CharacterFormats(m_document), CharacterFormats(expectedDocument));
        QCOMPARE(field.selectionStart(), expected.selectionStart());
        QCOMPARE(field.selectionLength(), expected.selectionLength());
    }

    // The size a font tag saves is the one of the character right after it while the later tags
    // still stand: here the "<" of the closing tag, styled beforehand.
    void fontTagSavesTheSizeRightAfterIt()
    {
        const QString markup = QStringLiteral(R"(a<font size="14"></font>b)");
        QTextDocument expectedDocument;
        expectedDocument.setDefaultFont(m_document.defaultFont());
        TextDocumentStyledText expected(expectedDocument);
        TextDocumentStyledText field(m_document);
        for (TextDocumentStyledText *f : {&expected, &field}) {
            f->setText(markup);
            // The 0-based offset of `"</font>"` selects its `"<"`, which is set to 20 points. Once
            // the font tag is removed, that `"<"` follows it, so 20 is saved and the close leaves
            // `"b"` at 20.
            f->setSelection(int(markup.indexOf(QLatin1String("</font>"))), 1);
            f->setSelectionPointSize(20);
        }
        ApplyTagByTag(expected, TagMarkupForm::AboutCredits);
        ApplyTagMarkup(field, TagMarkupForm::AboutCredits);

        QCOMPARE(field.text(), QStringLiteral("ab"));
        QCOMPARE(field.characterStyle(1).pointSize, 20);
        QCOMPARE(CharacterFormats(m_document), CharacterFormats(expectedDocument));
    }

    void keepsNoUndoHistory()
    {
        TextDocumentStyledText field(m_document);
        field.setText(QStringLiteral("<b>bold</b> &lt;x&gt; <font size=\"14\">big</font>"));
        // Undo is on beforehand, so `isUndoAvailable` being false afterwards shows the routine's
        // edits left no undo steps.
        QVERIFY(m_document.isUndoRedoEnabled());
        ApplyTagMarkup(field, TagMarkupForm::HelpText);
        QCOMPARE(field.text(), QStringLiteral("bold <x> big"));
        QVERIFY(!m_document.isUndoAvailable());
        // The m_document takes undo steps again afterwards.
        QVERIFY(m_document.isUndoRedoEnabled());
    }

    void secondRunOnFreshTextGivesSameStyles()
    {
        // The stray second `"</font>"` exercises a close with nothing open. Running twice on fresh
        // text must give identical styles, so nothing such as a saved size carries from one call
        // to the next.
        const QString markup =
            QStringLiteral(R"(<font size="14">a<b>b</b></font>c</font>d<font size="10">e)");
        TextDocumentStyledText field(m_document);
        QList<CharacterStyle> runs[2];
        for (QList<CharacterStyle> &styles : runs) {
            field.setText(markup);
            ApplyTagMarkup(field, TagMarkupForm::AboutCredits);
            for (int i = 0; i < field.length(); ++i)
                styles.append(field.characterStyle(i));
        }
        QCOMPARE(field.text(), QStringLiteral("abcde"));
        QCOMPARE(runs[1], runs[0]);
        // Position 4 is `"e"`, set by the last font tag to 10.
        QCOMPARE(runs[0].at(4).pointSize, 10);
    }
};

QTEST_MAIN(TagMarkupTest)
#include "tst_tag_markup.moc"
