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
Span span(const char *text, const char *flags = "", int pointSize = 12)
{
    const QByteArray f(flags);
    return {QString::fromLatin1(text), {f.contains('b'), f.contains('i'), pointSize}};
}

constexpr int FieldSize = 12;

// Positions counted from 1, 0 for none, as the plain routine counts them.
int InStr(int start, const QString &text, const QString &find)
{
    return int(text.indexOf(find, std::max(start, 1) - 1)) + 1;
}

QString Mid(const QString &text, int start, int length)
{
    return text.mid(start - 1, length);
}

bool isName(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// The markup applied the plain way, one tag at a time: read the whole text, take its first tag
// out, style everything after it, start again; then the entities likewise. The routine must
// leave the field exactly as this does.
void applyTagByTag(StyledText &field, TagMarkupForm form)
{
    using namespace lumivu;
    int savedSize = 0;
    for (;;) {
        const QString text = field.text();
        const int open = InStr(0, text, QStringLiteral("<"));
        const int close = open == 0 ? 0 : InStr(open, text, QStringLiteral(">"));
        if (close == 0)
            break;
        const int length = close - open + 1;
        const QString tagText = Mid(text, open + 1, length - 2);
        const QString name = NthField(tagText, QStringLiteral(" "), 1);
        field.setSelection(open - 1, length);
        field.replaceSelection(QString());
        field.setSelection(open - 1, int(text.size()) - open);
        if (isName(name, "b")) {
            field.setSelectionBold(true);
        } else if (isName(name, "/b")) {
            field.setSelectionBold(false);
        } else if (isName(name, "i")) {
            field.setSelectionItalic(true);
        } else if (isName(name, "/i")) {
            field.setSelectionItalic(false);
        } else if (isName(name, "font")) {
            const int size = CvtReal64ToSInt32(Val(NthField(tagText, QStringLiteral("\""), 2)));
            savedSize = field.selectionPointSize();
            field.setSelectionPointSize(size);
        } else if (isName(name, "/font")) {
            field.setSelectionPointSize(savedSize);
        }
    }
    // An "&" that begins no known entity stays, and the search goes on after it.
    int from = 0;
    while (form == TagMarkupForm::HelpText) {
        const QString text = field.text();
        const int ampersand = InStr(from + 1, text, QStringLiteral("&"));
        const int semicolon = ampersand == 0 ? 0 : InStr(ampersand, text, QStringLiteral(";"));
        if (semicolon == 0)
            break;
        const int length = semicolon - ampersand + 1;
        const QString name = NthField(Mid(text, ampersand + 1, length - 2), QStringLiteral(" "), 1);
        from = ampersand;
        if (!isName(name, "lt") && !isName(name, "gt"))
            continue;
        field.setSelection(ampersand - 1, length);
        field.replaceSelection(isName(name, "lt") ? QStringLiteral("<") : QStringLiteral(">"));
    }
    field.scrollToTop();
    field.setSelection(-1, 0);
}

// Every property of every character's format, paragraph separators included.
QList<QMap<int, QVariant>> characterFormats(const QTextDocument &document)
{
    QList<QMap<int, QVariant>> formats;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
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
QString generatedMarkup(QRandomGenerator &random)
{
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
    const int count = int(random.bounded(1, 40));
    for (int i = 0; i < count; ++i)
        markup += QLatin1String(pieces[random.bounded(int(std::size(pieces)))]);
    return markup;
}

// Some characters styled beforehand, as a field's own text may be.
void styleBeforehand(TextDocumentStyledText &field, quint32 seed)
{
    QRandomGenerator random(seed);
    for (int i = 0; i < 3; ++i) {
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

Q_DECLARE_METATYPE(QList<Span>)
Q_DECLARE_METATYPE(TagMarkupForm)

class TagMarkupTest : public QObject
{
    Q_OBJECT

private:
    QTextDocument document;

private slots:
    void init()
    {
        QFont font = document.defaultFont();
        font.setPointSize(FieldSize);
        document.setDefaultFont(font);
    }

    void styles_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<TagMarkupForm>("form");
        QTest::addColumn<QList<Span>>("expected");

        const auto credits = TagMarkupForm::AboutCredits;
        const auto help = TagMarkupForm::HelpText;

        QTest::newRow("no tags") << "plain\rtext > here" << credits
                                 << QList{span("plain\rtext > here")};
        QTest::newRow("empty text") << "" << help << QList<Span>{};
        QTest::newRow("bold on and off")
            << "<b>word</b> more" << credits << QList{span("word", "b"), span(" more")};
        QTest::newRow("unclosed bold runs to the end")
            << "a<b>bold\rto the end" << credits << QList{span("a"), span("bold\rto the end", "b")};
        QTest::newRow("flags are not counted")
            << "<b>one<b>two</b>three" << credits << QList{span("onetwo", "b"), span("three")};
        QTest::newRow("bold and italic combine")
            << "<i>a<b>b</i>c</b>d" << credits
            << QList{span("a", "i"), span("b", "bi"), span("c", "b"), span("d")};
        QTest::newRow("tag names ignore case")
            << "<B>x</B>y<I>z" << credits << QList{span("x", "b"), span("y"), span("z", "i")};
        QTest::newRow("font and its close") << R"(<font size="14">big</font>normal)" << credits
                                            << QList{span("big", "", 14), span("normal")};
        QTest::newRow("nested fonts do not unwind")
            << R"(<font size="10">t1<font size="14">t2</font>t3</font>t4)" << credits
            << QList{span("t1", "", 10), span("t2", "", 14), span("t3", "", 10),
                     span("t4", "", 10)};
        QTest::newRow("close before any font sets 0")
            << "a</font>b" << credits << QList{span("a"), span("b", "", 0)};
        QTest::newRow("unquoted size is 0")
            << "<font size=14>x" << credits << QList{span("x", "", 0)};
        QTest::newRow("non-numeric size is 0")
            << R"(<font size="big">x)" << credits << QList{span("x", "", 0)};
        QTest::newRow("first quoted value is the size")
            << R"(<font face="9" size="14">x)" << credits << QList{span("x", "", 9)};
        QTest::newRow("size is the leading number, cut toward zero")
            << R"(<font size="10.9pt">a<font size="-3.7">b)" << credits
            << QList{span("a", "", 10), span("b", "", -3)};
        QTest::newRow("size is kept within 32 bits")
            << R"(<font size="99999999999">a<font size="-99999999999">b)" << credits
            << QList{span("a", "", 2147483647), span("b", "", -2147483647 - 1)};
        QTest::newRow("name followed by attributes")
            << R"(<b class="x">bold)" << credits << QList{span("bold", "b")};
        QTest::newRow("space after the bracket is an empty name")
            << "< b>text" << credits << QList{span("text")};
        QTest::newRow("empty brackets removed") << "a<>b" << credits << QList{span("ab")};
        QTest::newRow("unknown tag breaks no line")
            << "one<br>two" << credits << QList{span("onetwo")};
        QTest::newRow("two opening brackets make one tag")
            << "a<b<i>c" << credits << QList{span("ac")};
        QTest::newRow("tag at the very end")
            << "<b>x</b>y<i>" << credits << QList{span("x", "b"), span("y")};
        QTest::newRow("font at the very end")
            << R"(end<font size="20">)" << credits << QList{span("end")};
        QTest::newRow("unclosed bracket ends the tags, leaving the text")
            << "a<b>b</b> 1 < 2 and more" << credits
            << QList{span("a"), span("b", "b"), span(" 1 < 2 and more")};

        QTest::newRow("entities take the style around them")
            << "<b>&lt;N&gt;</b> text" << help << QList{span("<N>", "b"), span(" text")};
        QTest::newRow("entities are never read as tags")
            << "&lt;b&gt;x" << help << QList{span("<b>x")};
        QTest::newRow("unknown entity left, later ones turned back")
            << "a &amp; b &lt;c&gt;" << help << QList{span("a &amp; b <c>")};
        QTest::newRow("bare ampersand left, later entities turned back")
            << "Q & A &lt;x&gt;" << help << QList{span("Q & A <x>")};
        QTest::newRow("ampersand without a semicolon left")
            << "&lt;b&gt; & c" << help << QList{span("<b> & c")};
        QTest::newRow("unclosed bracket, then entities")
            << "<i>x</i> a < b &gt; c" << help << QList{span("x", "i"), span(" a < b > c")};
        QTest::newRow("about credits leave entities alone")
            << "<b>&lt;N&gt;</b>" << credits << QList{span("&lt;N&gt;", "b")};
    }

    void styles()
    {
        QFETCH(QString, markup);
        QFETCH(TagMarkupForm, form);
        QFETCH(QList<Span>, expected);

        TextDocumentStyledText field(document);
        field.setText(markup);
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

        QRandomGenerator random(20240610);
        for (int i = 0; i < 150; ++i) {
            const QString markup = generatedMarkup(random);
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
        expectedDocument.setDefaultFont(document.defaultFont());
        TextDocumentStyledText expected(expectedDocument);
        TextDocumentStyledText field(document);
        for (TextDocumentStyledText *f : {&expected, &field}) {
            f->setText(markup);
            if (styleSeed != 0)
                styleBeforehand(*f, styleSeed);
        }
        applyTagByTag(expected, form);
        ApplyTagMarkup(field, form);

        QCOMPARE(field.text(), expected.text());
        QCOMPARE(document.blockCount(), expectedDocument.blockCount());
        QCOMPARE(characterFormats(document), characterFormats(expectedDocument));
        QCOMPARE(field.selectionStart(), expected.selectionStart());
        QCOMPARE(field.selectionLength(), expected.selectionLength());
    }

    // The size a font tag saves is the one of the character right after it while the later tags
    // still stand: here the "<" of the closing tag, styled beforehand.
    void fontTagSavesTheSizeRightAfterIt()
    {
        const QString markup = QStringLiteral(R"(a<font size="14"></font>b)");
        QTextDocument expectedDocument;
        expectedDocument.setDefaultFont(document.defaultFont());
        TextDocumentStyledText expected(expectedDocument);
        TextDocumentStyledText field(document);
        for (TextDocumentStyledText *f : {&expected, &field}) {
            f->setText(markup);
            f->setSelection(int(markup.indexOf(QLatin1String("</font>"))), 1);
            f->setSelectionPointSize(20);
        }
        applyTagByTag(expected, TagMarkupForm::AboutCredits);
        ApplyTagMarkup(field, TagMarkupForm::AboutCredits);

        QCOMPARE(field.text(), QStringLiteral("ab"));
        QCOMPARE(field.characterStyle(1).pointSize, 20);
        QCOMPARE(characterFormats(document), characterFormats(expectedDocument));
    }

    void keepsNoUndoHistory()
    {
        TextDocumentStyledText field(document);
        field.setText(QStringLiteral("<b>bold</b> &lt;x&gt; <font size=\"14\">big</font>"));
        QVERIFY(document.isUndoRedoEnabled());
        ApplyTagMarkup(field, TagMarkupForm::HelpText);
        QCOMPARE(field.text(), QStringLiteral("bold <x> big"));
        QVERIFY(!document.isUndoAvailable());
        // The document takes undo steps again afterwards.
        QVERIFY(document.isUndoRedoEnabled());
    }

    void secondRunOnFreshTextGivesSameStyles()
    {
        const QString markup =
            QStringLiteral(R"(<font size="14">a<b>b</b></font>c</font>d<font size="10">e)");
        TextDocumentStyledText field(document);
        QList<CharacterStyle> runs[2];
        for (QList<CharacterStyle> &styles : runs) {
            field.setText(markup);
            ApplyTagMarkup(field, TagMarkupForm::AboutCredits);
            for (int i = 0; i < field.length(); ++i)
                styles.append(field.characterStyle(i));
        }
        QCOMPARE(field.text(), QStringLiteral("abcde"));
        QCOMPARE(runs[1], runs[0]);
        QCOMPARE(runs[0].at(4).pointSize, 10);
    }
};

QTEST_MAIN(TagMarkupTest)
#include "tst_tag_markup.moc"
