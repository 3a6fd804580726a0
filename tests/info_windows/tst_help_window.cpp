/*
 * Checks the Help window and its single read-only field. It covers the layout and flags of a fresh
 * window and that the help text shows with its markup turned into styles. It also checks that a
 * second command keeps the open window and its scroll position, that a closed window reopens at
 * the default size and scroll, and that the field follows resizes. `instance::winHelp()` gives a
 * visible window even after `init` has deleted them all, while `OpenHelp` only looks one up.
 * `ShownHelpText` derives the expected text from the raw markup.
 */
#include "core/help_text.h"
#include "framework/edit_field.h"
#include "info_windows/help_window.h"
#include "info_windows/text_document_styled_text.h"
#include "support/app_test_main.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>

using namespace framework;

namespace
{

// Only looks the window up by class name and creates none. It returns null once the window has
// closed, as `closedWindowComesBackFresh` checks.
winHelp *OpenHelp()
{
    return static_cast<winHelp *>(Window::GetImplicitWindow(winHelp::kClassName));
}

EditField *HelpField(winHelp *window)
{
    return window->ControlAs<EditField>("EditField1");
}

QScrollBar *ScrollBar(winHelp *window)
{
    return HelpField(window)->textEdit()->verticalScrollBar();
}

// Counts just the help windows among all open ones, comparing class names by content rather than
// by pointer.
int HelpWindowCount()
{
    int count = 0;
    for (Window *window : Window::openWindows())
        count += qstrcmp(window->className(), winHelp::kClassName) == 0 ? 1 : 0;
    return count;
}

// The help text as it should read: every tag gone, the entities turned into their brackets.
QString ShownHelpText()
{
    QString text = lumivu::HelpText();
    // Tags go before the entities are replaced, so a placeholder survives. For example,
    // `"<b>Pages/&lt;N&gt;.html</b>"` becomes `"Pages/<N>.html"` rather than having `"<N>"`
    // stripped as a tag.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"));
}

} // namespace

class TestHelpWindow : public QObject
{
    Q_OBJECT
private slots:
    void init() { qDeleteAll(Window::openWindows()); }

    void window()
    {
        winHelp *help = instance::winHelp();
        QVERIFY(help->isVisible());
        QCOMPARE(help->windowTitle(), QString("Help"));
        QCOMPARE(help->content()->size(), QSize(400, 400));
        QCOMPARE(help->controlNames(), QStringList{"EditField1"});
        QVERIFY(!(help->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(help->windowFlags() & Qt::WindowMinimizeButtonHint);
        EditField *field = HelpField(help);
        // The field reaches 2 pixels past each edge of the 400 by 400 content: origin -2 and width
        // 404, which is 400 + 4.
        QCOMPARE(field->geometry(), QRect(-2, -2, 404, 404));
        QVERIFY(field->isMultiline());
        QVERIFY(field->textEdit()->isReadOnly());
        QCOMPARE(field->textEdit()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(field->textEdit()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(AsControl(field)->hasHandler("Open"));
    }

    void textIsStyledWithNoMarkupLeft()
    {
        EditField *field = HelpField(instance::winHelp());
        const QString text = field->Text();
        // Lines are split on carriage returns. 52 pieces means the markup step kept every line of
        // the raw text.
        QCOMPARE(text.split(QLatin1Char('\r')).size(), 52);
        QCOMPARE(text, ShownHelpText());
        QVERIFY(!text.contains(QLatin1Char('&')));
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("</?(b|i|font)\\b"))));
        // The field starts scrolled to the top with no selection left behind by the markup step.
        QCOMPARE(ScrollBar(OpenHelp())->value(), 0);
        QVERIFY(!field->textEdit()->textCursor().hasSelection());
    }

    void styles_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<int>("pointSize");
        const auto row = [](int line, const char *fragment, bool bold, bool italic, int size) {
            QTest::addRow("line %d: %s", line, fragment)
                << line << fragment << bold << italic << size;
        };
        // Lines count from 1, and fragments are searched in the shown text, so placeholders appear
        // with their brackets restored. Row 11's `"<NN>, <NNN>"` must stay plain even though
        // `"relative"` on that line is italic.
        row(1, "Lumivu Enabler - Help", true, false, 14);
        row(10, "Step 1: Creating photos.rss", true, false, 12);
        row(11, "relative", false, true, 12);
        row(11, "<NN>, <NNN>", false, false, 12);
        row(13, "Example:", false, true, 12);
        row(16, "my_album/", false, false, 12);
        row(41, "Pages/<N>.html", false, false, 12);
        row(43, "Thumbnails/<N>.jpg", false, false, 12);
        row(48, "Step 2: Enabling RSS Autodiscovery", true, false, 12);
        row(52, "Lumivu Enabled", false, false, 12);
    }
    void styles()
    {
        QFETCH(int, line);
        QFETCH(QString, fragment);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(int, pointSize);
        EditField *field = HelpField(instance::winHelp());
        const QStringList lines = field->Text().split(QLatin1Char('\r'));
        int position = 0;
        for (int i = 0; i < line - 1; ++i)
            position += int(lines.at(i).size()) + 1;
        const int column = int(lines.at(line - 1).indexOf(fragment));
        QVERIFY(column >= 0);
        // Reading styles through `TextDocumentStyledText` over the field's own document gives the
        // same `CharacterStyle` comparison the markup tests use.
        lumivu::TextDocumentStyledText styled(*field->textEdit()->document());
        const lumivu::CharacterStyle expected{bold, italic, pointSize};
        // Every character of the fragment is checked, not only its first, so a style ending early
        // fails.
        for (int i = 0; i < fragment.size(); ++i)
            QVERIFY(styled.characterStyle(position + column + i) == expected);
    }

    void secondCommandKeepsTheWindowAndItsScrollPosition()
    {
        QVERIFY(instance::App()->_HelpHelp_Action());
        winHelp *help = OpenHelp();
        QVERIFY(help != nullptr);
        QScrollBar *bar = ScrollBar(help);
        // The scroll bar gets its range only after layout. Setting 20 before that could be clamped
        // to a smaller maximum.
        QTRY_VERIFY(bar->maximum() > 20);
        bar->setValue(20);

        // A value still at 20 after the second command shows the open window and its field were
        // left as they were.
        QVERIFY(instance::App()->_HelpHelp_Action());
        QCOMPARE(OpenHelp(), help);
        QCOMPARE(HelpWindowCount(), 1);
        QCOMPARE(bar->value(), 20);
        QCOMPARE(HelpField(help)->Text(), ShownHelpText());
    }

    void closedWindowComesBackFresh()
    {
        QVERIFY(instance::App()->_HelpHelp_Action());
        QPointer<winHelp> first = OpenHelp();
        // Resizing and scrolling the first window gives the second one something to differ from.
        first->resize(600, 300);
        QTRY_VERIFY(ScrollBar(first)->maximum() > 20);
        ScrollBar(first)->setValue(20);
        QVERIFY(first->close());
        // Closing removes the window from lookup at once, while the object itself goes away later,
        // hence the wait on the `QPointer`.
        QVERIFY(OpenHelp() == nullptr);
        QTRY_VERIFY(first.isNull());

        QVERIFY(instance::App()->_HelpHelp_Action());
        winHelp *second = OpenHelp();
        QVERIFY(second != nullptr);
        QCOMPARE(second->content()->size(), QSize(400, 400));
        QCOMPARE(HelpField(second)->geometry(), QRect(-2, -2, 404, 404));
        QCOMPARE(ScrollBar(second)->value(), 0);
        QCOMPARE(HelpField(second)->Text(), ShownHelpText());
    }

    void fieldFollowsTheEdges_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("content");
        QTest::newRow("larger") << QSize(640, 480) << QSize(640, 480);
        QTest::newRow("smaller") << QSize(200, 150) << QSize(200, 150);
        QTest::newRow("at the minimum") << QSize(64, 64) << QSize(64, 64);
        // Asking for 20 by 10 yields 64 by 64, the smallest content size the window takes.
        QTest::newRow("stops at the minimum") << QSize(20, 10) << QSize(64, 64);
    }
    void fieldFollowsTheEdges()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, content);
        winHelp *help = instance::winHelp();
        help->resize(requested);
        // The new size may reach the content widget only after events are processed, so the
        // comparison waits.
        QTRY_COMPARE(help->content()->size(), content);
        // The field stays 2 pixels beyond each edge of the window.
        QCOMPARE(HelpField(help)->geometry(),
                 QRect(-2, -2, content.width() + 4, content.height() + 4));
    }
};

LUMIVU_APP_TEST_MAIN(TestHelpWindow)
#include "tst_help_window.moc"
