/*
 * Tests for framework::NewMessageBox. Its main text must reach the label as plain text, so
 * markup-like file names are shown literally. Its second argument must go into the box's detailed
 * text and stay apart from the main text.
 */
#include "framework/desktop_services.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

// The message box the application shows: plain text whatever the text holds, details behind
// the box's own button.
class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void textIsShownAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        // Each row holds tags or an entity that a rich-text label would render or decode, which
        // would change what the user reads.
        QTest::newRow("heading") << "/home/user/<h1>album</h1>/index.html: missing file";
        QTest::newRow("link") << "<a href=\"http://example.com/\">click</a>.html: cannot read";
        QTest::newRow("entity") << "caf&eacute;.html";
    }
    void textIsShownAsWritten()
    {
        QFETCH(QString, text);
        const std::unique_ptr<QMessageBox> box = framework::NewMessageBox(text, QString(), nullptr);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // What the label shows is the text, character for character.
        QLabel *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), text);
        QVERIFY(box->detailedText().isEmpty());
    }

    void detailsAreKeptApart()
    {
        QStringList lines;
        for (int i = 0; i < 500; ++i)
            lines << QStringLiteral("/album/page%1.html: <b>missing</b> file").arg(i);
        const std::unique_ptr<QMessageBox> box = framework::NewMessageBox(
            "500 of 500 pages could not be enabled.", lines.join(u'\n'), nullptr);
        QCOMPARE(box->text(), QString("500 of 500 pages could not be enabled."));
        QCOMPARE(box->detailedText(), lines.join(u'\n'));
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
