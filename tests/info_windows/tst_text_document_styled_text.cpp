/*
 * Checks the styled-text wrappers against a real QTextDocument: text given with returns or line
 * feeds, a selection clamped to the text, bold, italic and point size set on the selection or on
 * ranges, and replacement of a selected run. Every test wraps the one document member in a fresh
 * TextDocumentStyledText, so setText must wipe earlier content and formats, as
 * newTextDropsEarlierStyles checks. init gives the document a 12-point default font before each
 * test, and that is the size an unsized character reports. The last test drives a
 * TextEditStyledText over a QTextEdit through ApplyTagMarkup and checks the scroll position and
 * cursor afterwards.
 */
#include "core/tag_markup.h"
#include "info_windows/text_document_styled_text.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

using namespace lumivu;

namespace
{

// The document's default point size; a character whose format names no size of its own reports
// this value, so the expected styles use it for unstyled text.
constexpr int kFieldSize = 12;

// Only the point size of the default font changes, so the family and other attributes stay as the
// document had them.
void SetFieldSize(QTextDocument &m_document)
{
    QFont font = m_document.defaultFont();
    font.setPointSize(kFieldSize);
    m_document.setDefaultFont(font);
}

} // namespace

class TextDocumentStyledTextTest : public QObject
{
    Q_OBJECT

private:
    QTextDocument m_document;

private slots:
    // Qt Test calls init before every test function, so each one starts with the default size at
    // kFieldSize even if an earlier test changed it.
    void init() { SetFieldSize(m_document); }

    void lineBreaksComeBackAsReturns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("paragraphs");

        // A QTextDocument always holds at least one block, so even empty text counts one
        // paragraph.
        QTest::newRow("empty") << ""
                               << "" << 1;
        QTest::newRow("one line") << "abc"
                                  << "abc" << 1;
        // A trailing return opens an empty last paragraph: "a\rb\r" splits into "a", "b" and "",
        // three blocks.
        QTest::newRow("returns") << "a\rb\r"
                                 << "a\rb\r" << 3;
        QTest::newRow("empty lines") << "\r\r"
                                     << "\r\r" << 3;
        // A line feed is read as a paragraph break and given back as a return, so the length does
        // not change.
        QTest::newRow("line feed") << "a\nb"
                                   << "a\rb" << 2;
    }

    void lineBreaksComeBackAsReturns()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(int, paragraphs);

        TextDocumentStyledText field(m_document);
        field.setText(text);
        QCOMPARE(field.text(), expected);
        // length counts each paragraph separator as one character, the same as text().size().
        QCOMPARE(field.length(), expected.size());
        QCOMPARE(m_document.blockCount(), paragraphs);
    }

    void selectionIsCutToTheText_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expectedStart");
        QTest::addColumn<int>("expectedLength");

        // The text "abc\rde" has six characters. Start is clamped into 0..6 without shortening the
        // length, so -5 with 2 gives 0 with 2. The length is then cut to what remains after start,
        // so 2 with 100 gives 2 with 6 - 2 = 4, and start 9 gives 6 with nothing left.
        QTest::newRow("inside") << 1 << 2 << 1 << 2;
        QTest::newRow("start -1") << -1 << 0 << 0 << 0;
        QTest::newRow("start before, length kept") << -5 << 2 << 0 << 2;
        QTest::newRow("start past the end") << 9 << 2 << 6 << 0;
        QTest::newRow("length past the end") << 2 << 100 << 2 << 4;
        QTest::newRow("negative length") << 3 << -4 << 3 << 0;
    }

    void selectionIsCutToTheText()
    {
        QFETCH(int, start);
        QFETCH(int, length);

        TextDocumentStyledText field(m_document);
        field.setText(QStringLiteral("abc\rde"));
        field.setSelection(start, length);
        QTEST(field.selectionStart(), "expectedStart");
        QTEST(field.selectionLength(), "expectedLength");
    }

    void stylesTouchOnlyTheSelection()
    {
        TextDocumentStyledText field(m_document);
        field.setText(QStringLiteral("abcd"));
        field.setSelection(1, 2);
        field.setSelectionBold(true);
        field.setSelection(2, 2);
        field.setSelectionItalic(true);
        field.setSelection(0, 3);
        field.setSelectionPointSize(20);
        field.setSelection(2, 1);
        field.setSelectionBold(false);

        // Tracing the calls over "abcd": b and c become bold, c and d italic, a to c size 20, then
        // c loses bold again; d keeps the field size because no size was set on it.
        const QList<CharacterStyle> expected{
            {false, false, 20}, {true, false, 20}, {false, true, 20}, {false, true, kFieldSize}};
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(field.characterStyle(i) == expected.at(i), qPrintable(QString::number(i)));
    }

    void rangesStyleOnlyWhatTheyName()
    {
        TextDocumentStyledText field(m_document);
        field.setText(QStringLiteral("ab\rcdef"));
        // A colour is none of the attributes the ranges set, so it stays where it was.
        QTextCursor cursor(&m_document);
        // Positions 1 to 4 cover "b", the separator and "c".
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        QTextCharFormat red;
        red.setForeground(Qt::red);
        cursor.mergeCharFormat(red);

        // The first range starts before the text and is moved to 0 with its length kept, so it
        // bolds "a" and "b". The zero-length range styles nothing, the last is cut to "e" and "f",
        // and size 0 on the separator and "c" is stored as given.
        field.applyStyles({{.start = -2, .length = 2, .bold = true},
                           {.start = 2, .length = 2, .pointSize = 0},
                           {.start = 4, .length = 0, .italic = true},
                           {.start = 5, .length = 9, .italic = true, .pointSize = 20}});

        const QList<CharacterStyle> expected{{true, false, kFieldSize},  {true, false, kFieldSize},
                                             {false, false, 0},          {false, false, 0},
                                             {false, false, kFieldSize}, {false, true, 20},
                                             {false, true, 20}};
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(field.characterStyle(i) == expected.at(i), qPrintable(QString::number(i)));
        // A cursor's charFormat is that of the character before it, so position + 1 reads the
        // character at position.
        const auto isRed = [&](int position) {
            // A paragraph separator's format is the one of the paragraph after it.
            if (position == 2)
                return m_document.findBlock(3).charFormat().foreground() == QBrush(Qt::red);
            cursor.setPosition(position + 1);
            return cursor.charFormat().foreground() == QBrush(Qt::red);
        };
        // Positions 1 to 3 were made red before applyStyles and must still be red afterwards; 0, 4
        // and 5 must not be.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(isRed(i), i >= 1 && i <= 3);
        // The selection is left on the last range, cut to the text.
        QCOMPARE(field.selectionStart(), 5);
        QCOMPARE(field.selectionLength(), 2);
    }

    void sizesBelowOneAreLogical_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -3;
    }

    void sizesBelowOneAreLogical()
    {
        QFETCH(int, size);

        TextDocumentStyledText field(m_document);
        field.setText(QStringLiteral("abc"));
        field.setSelection(1, 2);
        // Size 30 is set first, so the test shows that a logical size removes an explicit one
        // rather than just never having had one.
        field.setSelectionPointSize(30);
        field.setSelectionPointSize(size);
        QCOMPARE(field.selectionPointSize(), size);
        QCOMPARE(field.characterStyle(2).pointSize, size);

        // Such text shows at the field's size: its format names no size of its own.
        QTextCursor cursor(&m_document);
        // Position 2 reads the format of "b", which lies inside the selection.
        cursor.setPosition(2);
        QVERIFY(!cursor.charFormat().hasProperty(QTextFormat::FontPointSize));
        QCOMPARE(cursor.charFormat().font().resolve(m_document.defaultFont()).pointSize(),
                 kFieldSize);

        // A size of one or more is written into the format again.
        field.setSelectionPointSize(16);
        QCOMPARE(field.selectionPointSize(), 16);
        QCOMPARE(cursor.charFormat().fontPointSize(), 16.0);
    }

    void lineBreaksCarryAStyle()
    {
        TextDocumentStyledText field(m_document);
        field.setText(QStringLiteral("ab\rcd"));
        // Position 2 is the return between "ab" and "cd"; its size is kept apart from the
        // characters on either side.
        field.setSelection(2, 1);
        field.setSelectionPointSize(20);
        QCOMPARE(field.selectionPointSize(), 20);
        QCOMPARE(field.characterStyle(2).pointSize, 20);
        QCOMPARE(field.characterStyle(1).pointSize, kFieldSize);
        QCOMPARE(field.characterStyle(3).pointSize, kFieldSize);
    }

    void replacementTakesTheReplacedStyle()
    {
        TextDocumentStyledText field(m_document);
        field.setText(QStringLiteral("a&lt;b"));
        // Positions 1 to 4 hold "&lt;".
        field.setSelection(1, 4);
        field.setSelectionItalic(true);
        field.setSelectionPointSize(0);
        // The inserted "<" takes the selected run's italic and logical size 0, while "b" after it
        // keeps the default; the selection collapses just after the insertion, at position 2.
        field.replaceSelection(QStringLiteral("<"));

        QCOMPARE(field.text(), QStringLiteral("a<b"));
        QVERIFY((field.characterStyle(1) == CharacterStyle{false, true, 0}));
        QVERIFY((field.characterStyle(2) == CharacterStyle{false, false, kFieldSize}));
        QCOMPARE(field.selectionStart(), 2);
        QCOMPARE(field.selectionLength(), 0);
    }

    void newTextDropsEarlierStyles()
    {
        TextDocumentStyledText field(m_document);
        field.setText(QStringLiteral("abc"));
        field.setSelection(0, 3);
        field.setSelectionBold(true);
        // -1 is a logical size with no size in the format; setText must still clear it along with
        // bold.
        field.setSelectionPointSize(-1);
        field.setText(QStringLiteral("xyz"));
        for (int i = 0; i < 3; ++i)
            QVERIFY((field.characterStyle(i) == CharacterStyle{false, false, kFieldSize}));
        QCOMPARE(field.selectionLength(), 0);
    }

    void textEditEndsAtTheTopWithNothingSelected()
    {
        QTextEdit edit;
        // WA_DontShowOnScreen lets show() lay out the view and range the scroll bar without a
        // window appearing on screen.
        edit.setAttribute(Qt::WA_DontShowOnScreen);
        edit.setReadOnly(true);
        SetFieldSize(*edit.document());
        edit.resize(200, 100);
        edit.show();

        TextEditStyledText field(edit);
        QStringList lines;
        // Sixty lines in a view 100 pixels high make the content taller than the view, which the
        // scroll-bar check requires before scrolling to the bottom.
        for (int i = 0; i < 60; ++i)
            lines.append(QStringLiteral("<b>line</b> %1").arg(i));
        field.setText(lines.join(QLatin1Char('\r')));
        QScrollBar *bar = edit.verticalScrollBar();
        QVERIFY(bar->maximum() > bar->minimum());
        bar->setValue(bar->maximum());
        field.setSelection(5, 10);
        QVERIFY(edit.textCursor().hasSelection());

        // Afterwards the view must be back at the top with a bare cursor at 0, no tag text left,
        // and the first fragment bold.
        ApplyTagMarkup(field, TagMarkupForm::AboutCredits);

        QCOMPARE(bar->value(), bar->minimum());
        QVERIFY(!edit.textCursor().hasSelection());
        QCOMPARE(edit.textCursor().position(), 0);
        QVERIFY(!edit.toPlainText().contains(QLatin1Char('<')));
        QVERIFY(edit.document()->begin().begin().fragment().charFormat().font().bold());
    }
};

QTEST_MAIN(TextDocumentStyledTextTest)
#include "tst_text_document_styled_text.moc"
