/*
 * Tests the About box: its six controls and their design, event bindings, version text, credits
 * styling, and how showing fills and resizes it. It also checks how the help and close commands
 * reuse or replace the single box. instance::AboutWindow builds the box with placeholder texts,
 * and Show fills it; Show's argument picks the tall form with credits or the short form without
 * them. init deletes open windows, restores the build's version data captured in initTestCase and
 * clears the desktop's recorded URLs.
 */
#include "core/about_texts.h"
#include "framework/canvas.h"
#include "framework/edit_field.h"
#include "framework/static_text.h"
#include "info_windows/about_window.h"
#include "info_windows/text_document_styled_text.h"
#include "support/app_test_main.h"

#include <QScrollBar>
#include <QTextEdit>

using namespace framework;

namespace
{

// Design-time text of the credits field; it stays until a Show with credits fills the field, and
// \r separates its lines.
const QString kCreditsPlaceholder =
    QStringLiteral("Plain Text: kAppCredits\rHTML Text: kAppCreditsHTML");

// The desktop is cast to the recording kind, whose urls list collects every address the box asks
// it to open.
RecordingDesktop &Recorded()
{
    return static_cast<RecordingDesktop &>(Desktop());
}

// Null when no About box is open, because closing removes the box from the implicit lookup.
AboutWindow *OpenBox()
{
    return static_cast<AboutWindow *>(Window::GetImplicitWindow(AboutWindow::kClassName));
}

EditField *CreditsField(AboutWindow *box)
{
    return box->ControlAs<EditField>("EditAppCredits");
}

QScrollBar *CreditsScrollBar(AboutWindow *box)
{
    return CreditsField(box)->textEdit()->verticalScrollBar();
}

QString LabelText(AboutWindow *box, const char *name)
{
    return box->ControlAs<StaticText>(name)->Text();
}

// Counts the open windows of the About box's class, to prove that a command did not open a second
// box.
int AboutBoxCount()
{
    int count = 0;
    for (Window *window : Window::openWindows())
        count += qstrcmp(window->className(), AboutWindow::kClassName) == 0 ? 1 : 0;
    return count;
}

// The credits as the field shows them once the markup is applied.
QString StyledCredits()
{
    // The second line of the credits markup is the author. The styled field reads heading, author,
    // blank line, heading and disclaimer, joined by \r.
    const QStringList markup = lumivu::AboutCreditsText().split(QLatin1Char('\r'));
    return QStringList{"Author:", markup.at(1), "", "Disclaimer:", lumivu::AboutDisclaimer()}.join(
        QLatin1Char('\r'));
}

// Scrolls the credits down as far as they go.
void ScrollCreditsDown(AboutWindow *box)
{
    // Waits until the field's layout gives the scroll bar a range, then scrolls to the end so that
    // a later refill can be seen resetting it.
    QScrollBar *bar = CreditsScrollBar(box);
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QVERIFY(bar->value() > 0);
}

} // namespace

class TestAboutWindow : public QObject
{
    Q_OBJECT
private:
    Application::VersionData m_buildVersion;

private slots:
    void initTestCase()
    {
        // Keeps the version the app was built with, so init can restore it after versionText
        // changes it.
        const App *app = instance::App();
        m_buildVersion = {app->MajorVersion(), app->MinorVersion(), app->BugVersion(),
                          app->StageCode(), app->NonReleaseVersion()};
    }

    void init()
    {
        qDeleteAll(Window::openWindows());
        instance::App()->SetVersionData(m_buildVersion);
        Recorded().urls.clear();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text"); // the design-time placeholder
        // Adds one row named after its control.
        const auto row = [](const char *name, const char *cls, QRect r, const QString &text) {
            QTest::addRow("%s", name) << name << cls << r << text;
        };
        row("AppIconCanvas", "Canvas", {110, 8, 64, 64}, {});
        row("StatAppName", "StaticText", {20, 86, 244, 16}, "kAppName");
        row("StatAppVersion", "StaticText", {20, 112, 244, 12}, "kAppVersion");
        row("EditAppCredits", "EditField", {0, 132, 284, 140}, kCreditsPlaceholder);
        row("StatAppCopyright", "StaticText", {20, 280, 244, 32}, "kAppCopyright");
        row("TarvexIconCanvas", "Canvas", {34, 324, 216, 30}, {});
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        // Built but not yet filled: the accessor alone does not show the contents.
        AboutWindow *box = instance::AboutWindow();
        QWidget *control = box->ControlByName(name);
        QCOMPARE(QString::fromLatin1(AsControl(control)->className()), className);
        // Controls sit on the content widget rather than on the window, so their geometries are
        // relative to the content.
        QCOMPARE(control->parentWidget(), box->content());
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isVisible());
        if (auto *label = qobject_cast<StaticText *>(control))
            QCOMPARE(label->Text(), text);
        else if (auto *field = qobject_cast<EditField *>(control))
            QCOMPARE(field->Text(), text);
        else
            QCOMPARE(control->focusPolicy(), Qt::NoFocus); // the canvases never take the focus
    }

    void creationOrder()
    {
        // The controls are created in this order, which controlNames reports.
        QCOMPARE(instance::AboutWindow()->controlNames(),
                 (QStringList{"AppIconCanvas", "StatAppName", "StatAppVersion", "EditAppCredits",
                              "StatAppCopyright", "TarvexIconCanvas"}));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("multiline");
        QTest::newRow("name") << "StatAppName" << 14 << true << false;
        QTest::newRow("version") << "StatAppVersion" << 10 << false << false;
        QTest::newRow("notice") << "StatAppCopyright" << 10 << false << true;
    }
    void labels()
    {
        QFETCH(QString, name);
        QFETCH(int, pointSize);
        QFETCH(bool, bold);
        QFETCH(bool, multiline);
        auto *label = instance::AboutWindow()->ControlAs<StaticText>(name);
        QCOMPARE(label->font().pointSize(), pointSize);
        QCOMPARE(label->font().bold(), bold);
        QCOMPARE(label->wordWrap(), multiline);
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }

    void windowIsFixedAndUntitled()
    {
        AboutWindow *box = instance::AboutWindow();
        QVERIFY(box->isVisible());
        QCOMPARE(box->design().title, QString());
        QVERIFY(box->windowTitle().trimmed().isEmpty()); // blank, so no name stands in for it
        // A fixed size shows as equal minimum and maximum sizes. The box also has no maximise
        // button, no menu bar item, and read-only credits.
        QCOMPARE(box->content()->size(), QSize(284, 366));
        QCOMPARE(box->minimumSize(), box->maximumSize());
        const Qt::WindowFlags flags = box->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(box->menuBarItem() == nullptr);
        QVERIFY(CreditsField(box)->textEdit()->isReadOnly());
    }

    void eventBindings_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("bound");
        const auto row = [](const char *control, const char *event, bool bound) {
            QTest::addRow("%s %s", control, event) << control << event << bound;
        };
        // The icon canvas binds only Paint, the badge canvas binds Paint and MouseDown, neither
        // binds Open, and every text control binds Open.
        row("AppIconCanvas", "Paint", true);
        row("AppIconCanvas", "MouseDown", false);
        row("AppIconCanvas", "Open", false);
        row("StatAppName", "Open", true);
        row("StatAppVersion", "Open", true);
        row("EditAppCredits", "Open", true);
        row("StatAppCopyright", "Open", true);
        row("TarvexIconCanvas", "MouseDown", true);
        row("TarvexIconCanvas", "Paint", true);
        row("TarvexIconCanvas", "Open", false);
    }
    void eventBindings()
    {
        QFETCH(QString, control);
        QFETCH(QString, event);
        QFETCH(bool, bound);
        QCOMPARE(AsControl(instance::AboutWindow()->ControlByName(control))->hasHandler(event),
                 bound);
    }

    void versionText_data()
    {
        QTest::addColumn<int>("stageCode");
        QTest::addColumn<int>("nonRelease");
        QTest::addColumn<QString>("expected");
        // Stage 0 adds " Dev.", stage 1 "a", stage 2 "b" and stage 3 nothing, each followed by the
        // non-release number in brackets. Any other stage drops both, leaving only the version
        // numbers.
        QTest::newRow("development") << 0 << 7 << "Version 2.0.1 Dev. (7)";
        QTest::newRow("alpha") << 1 << 12 << "Version 2.0.1a (12)";
        QTest::newRow("beta") << 2 << 4 << "Version 2.0.1b (4)";
        QTest::newRow("final") << 3 << 0 << "Version 2.0.1 (0)";
        QTest::newRow("unknown stage 4") << 4 << 9 << "Version 2.0.1";
        QTest::newRow("unknown stage -1") << -1 << 9 << "Version 2.0.1";
    }
    void versionText()
    {
        QFETCH(int, stageCode);
        QFETCH(int, nonRelease);
        QFETCH(QString, expected);
        instance::App()->SetVersionData({2, 0, 1, stageCode, nonRelease});
        AboutWindow *box = instance::AboutWindow();
        box->Show(true);
        QCOMPARE(LabelText(box, "StatAppVersion"), expected);
    }

    void firstShowFillsTheBox()
    {
        AboutWindow *box = instance::AboutWindow();
        // The first Show(true) fills every text, leaves the credits scrolled to the top and leaves
        // no selection.
        box->Show(true);
        QCOMPARE(LabelText(box, "StatAppName"), QString("Lumivu Enabler"));
        QVERIFY(LabelText(box, "StatAppVersion").startsWith("Version "));
        QCOMPARE(LabelText(box, "StatAppCopyright"), lumivu::AboutRightsNotice());
        QCOMPARE(LabelText(box, "StatAppCopyright").count(QLatin1Char('\r')), 1);

        EditField *field = CreditsField(box);
        QCOMPARE(field->Text(), StyledCredits());
        QCOMPARE(CreditsScrollBar(box)->value(), 0);
        QVERIFY(!field->textEdit()->textCursor().hasSelection());

        // Line by line: the two headings bold, the author plain, the disclaimer at 10 points.
        const QList<lumivu::CharacterStyle> lineStyles{
            {true, false, 12}, {false, false, 12}, {}, {true, false, 12}, {false, false, 10}};
        lumivu::TextDocumentStyledText styled(*field->textEdit()->document());
        const QStringList lines = field->Text().split(QLatin1Char('\r'));
        int position = 0;
        for (int line = 0; line < lines.size(); ++line) {
            for (int column = 0; column < lines.at(line).size(); ++column)
                QVERIFY2(styled.characterStyle(position + column) == lineStyles.at(line),
                         qPrintable(QStringLiteral("line %1 column %2").arg(line + 1).arg(column)));
            // The extra one counts the \r ending each line, so position remains an index into the
            // whole text.
            position += int(lines.at(line).size()) + 1;
        }
    }

    void creditsWithoutMarkupAreLeftAsText()
    {
        AboutWindow *box = instance::AboutWindow();
        box->Show(true);
        const QString markup = QStringLiteral("<b>Author:</b>\r<font size=\"10\">small</font>");
        // With false the text is assigned unchanged, so the tags stay as characters and every
        // character has the same default style.
        about_window_testing::SetCreditsFieldText(*box, markup, false);
        EditField *field = CreditsField(box);
        QCOMPARE(field->Text(), markup); // the tags show as they are
        lumivu::TextDocumentStyledText styled(*field->textEdit()->document());
        for (int position = 0; position < markup.size(); ++position)
            QVERIFY(styled.characterStyle(position) == (lumivu::CharacterStyle{false, false, 12}));
        // Only the assignment touched the field: a new text's cursor at the start, no selection.
        QCOMPARE(field->textEdit()->textCursor().position(), 0);
        QVERIFY(!field->textEdit()->textCursor().hasSelection());
        // With markup the same text is styled and its tags go.
        about_window_testing::SetCreditsFieldText(*box, markup, true);
        QCOMPARE(field->Text(), QString("Author:\rsmall"));
    }

    void forms_data()
    {
        QTest::addColumn<QList<bool>>("shows"); // the arguments of Show, in order, on a new box
        QTest::addColumn<int>("copyrightTop");
        QTest::addColumn<int>("badgeTop");
        QTest::addColumn<int>("height");
        QTest::newRow("tall") << QList<bool>{true} << 280 << 324 << 366;
        QTest::newRow("short") << QList<bool>{false} << 132 << 176 << 218;
        QTest::newRow("tall after short") << QList<bool>{false, true} << 280 << 324 << 366;
        QTest::newRow("short after tall") << QList<bool>{true, false} << 132 << 176 << 218;
        QTest::newRow("tall, short, tall") << QList<bool>{true, false, true} << 280 << 324 << 366;
    }
    void forms()
    {
        QFETCH(QList<bool>, shows);
        QFETCH(int, copyrightTop);
        QFETCH(int, badgeTop);
        QFETCH(int, height);
        AboutWindow *box = instance::AboutWindow();
        for (bool useCredits : shows)
            box->Show(useCredits);
        QCOMPARE(box->content()->size(), QSize(284, height));
        QCOMPARE(box->ControlByName("StatAppCopyright")->geometry(),
                 QRect(20, copyrightTop, 244, 32));
        QCOMPARE(box->ControlByName("TarvexIconCanvas")->geometry(), QRect(34, badgeTop, 216, 30));
        QCOMPARE(box->ControlByName("AppIconCanvas")->geometry(), QRect(110, 8, 64, 64));
        EditField *field = CreditsField(box);
        // Only the last Show decides the form. The field is filled only by a tall Show, so a box
        // shown only in the short form keeps the placeholder.
        const bool tall = shows.last();
        QCOMPARE(field->isVisible(), tall);
        if (tall) {
            QCOMPARE(field->geometry(), QRect(0, 132, 284, 140));
            QCOMPARE(field->Text(), StyledCredits());
            QCOMPARE(CreditsScrollBar(box)->value(), 0);
        } else if (!shows.contains(true)) {
            QCOMPARE(field->Text(), kCreditsPlaceholder); // never filled
        }
        QCOMPARE(LabelText(box, "StatAppName"), QString("Lumivu Enabler"));
    }

    void secondCommandRefillsTheSameBox()
    {
        // Running the help command again refills the same box: name text, credits, scroll position
        // and selection all reset, and no second box appears.
        QVERIFY(instance::App()->_HelpAboutLumivuEnabler_Action());
        AboutWindow *box = OpenBox();
        QVERIFY(box != nullptr);
        ScrollCreditsDown(box);
        box->ControlAs<StaticText>("StatAppName")->SetText("stale");
        CreditsField(box)->textEdit()->selectAll();

        QVERIFY(instance::App()->_HelpAboutLumivuEnabler_Action());
        QCOMPARE(OpenBox(), box);
        QCOMPARE(AboutBoxCount(), 1);
        QCOMPARE(LabelText(box, "StatAppName"), QString("Lumivu Enabler"));
        QCOMPARE(CreditsField(box)->Text(), StyledCredits());
        QCOMPARE(CreditsScrollBar(box)->value(), 0);
        QVERIFY(!CreditsField(box)->textEdit()->textCursor().hasSelection());
    }

    void closeCommandClosesAndTheNextCommandBuildsANewBox()
    {
        QVERIFY(instance::App()->_HelpAboutLumivuEnabler_Action());
        QPointer<AboutWindow> first = OpenBox();
        const std::function<bool()> close = first->menuHandler("FileCloseWindow");
        QVERIFY(close);
        // The close handler returns false and closes the box. OpenBox is null at once, while the
        // deletion follows later.
        QCOMPARE(close(), false);
        QVERIFY(OpenBox() == nullptr);
        QTRY_VERIFY(first.isNull());

        // The next command builds a fresh box with all six controls, its own close handler, filled
        // texts and the tall size.
        QVERIFY(instance::App()->_HelpAboutLumivuEnabler_Action());
        AboutWindow *second = OpenBox();
        QVERIFY(second != nullptr);
        QCOMPARE(AboutBoxCount(), 1);
        QCOMPARE(second->controlNames().size(), 6);
        QVERIFY(second->menuHandler("FileCloseWindow"));
        QCOMPARE(LabelText(second, "StatAppName"), QString("Lumivu Enabler"));
        QCOMPARE(CreditsField(second)->Text(), StyledCredits());
        QCOMPARE(second->content()->size(), QSize(284, 366));
    }

    void badgePressOpensTheMakersPage()
    {
        AboutWindow *box = instance::AboutWindow();
        box->Show(true);
        auto *badge = box->ControlAs<Canvas>("TarvexIconCanvas");
        // Presses anywhere on the badge, at a far point or at its corner, each make the desktop
        // record the same address.
        QTest::mouseClick(badge, Qt::LeftButton, {}, QPoint(200, 25));
        QTest::mouseClick(badge, Qt::LeftButton, {}, QPoint(0, 0));
        QCOMPARE(Recorded().urls, (QStringList{"http://www.qt.io", "http://www.qt.io"}));
        // Raising MouseDown directly returns the handler's false, yet it still records the address
        // a third time.
        QCOMPARE(badge->raiseEvent(Canvas::MouseDown, 5, 5), std::optional(false));
        QCOMPARE(Recorded().urls.size(), 3);
        // A press on the icon opens nothing.
        QTest::mouseClick(box->ControlByName("AppIconCanvas"), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(Recorded().urls.size(), 3);
    }
};

LUMIVU_APP_TEST_MAIN(TestAboutWindow)
#include "tst_about_window.moc"
