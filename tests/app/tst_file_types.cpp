/*
 * Tests the two file types that FileTypes1 provides and the registry they join. Each test starts
 * from a fresh _Initialize and ends by releasing both types. The data-driven test checks each
 * type's texts and that turning it into text registers it exactly once. The other tests check
 * extension matching, that a setter withdraws a registration, and that a release clears both the
 * pointer and the registry entry.
 */
#include "app/file_types.h"

#include <QTest>

using framework::FileTypeRegistry::registrations;

class TestFileTypes : public QObject
{
    Q_OBJECT
private slots:
    void init() { FileTypes1::_Initialize(); }
    // Runs after every test, so releaseWithdrawsBoth releases both types twice: once in its own
    // body and again here.
    void cleanup()
    {
        FileTypes1::ReleaseRss();
        FileTypes1::ReleaseHtml();
    }

    void typesCarryTheirTexts_data()
    {
        QTest::addColumn<bool>("rss");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extensions");
        QTest::newRow("rss") << true << "rss"
                             << ".rss";
        QTest::newRow("html") << false << "html"
                              << ".htm;.html";
    }
    void typesCarryTheirTexts()
    {
        QFETCH(bool, rss);
        QFETCH(QString, name);
        QFETCH(QString, extensions);
        auto type = rss ? FileTypes1::rss() : FileTypes1::html();
        QCOMPARE(type->Name(), name);
        QCOMPARE(type->Extensions(), extensions);
        QCOMPARE(type->MacType(), QString("TEXT"));
        QCOMPARE(type->MacCreator(), QString("????"));
        QVERIFY(type->isRegistered());
        // The text form of a type is its name, and producing that text is what registers the type.
        QCOMPARE(type->toText(), name);
        QCOMPARE(registrations(name), 1); // converting again does not register again
        QCOMPARE(rss ? FileTypes1::rss() : FileTypes1::html(), type);
    }

    void htmlMatchesBothExtensions()
    {
        using framework::FileTypeRegistry::matches;
        QVERIFY(matches("html", "index.htm"));
        QVERIFY(matches("html", "INDEX.HTML"));
        QVERIFY(!matches("html", "photos.rss"));
        // A name made up of the extension alone does not count as a match.
        QVERIFY(!matches("html", ".html"));
        QVERIFY(matches("rss", "photos.rss"));
    }

    void setterWithdrawsRegistration()
    {
        framework::FileType type;
        type.SetName("test");
        type.toText();
        QVERIFY(framework::FileTypeRegistry::contains("test"));
        // Changing the extensions after registration has to remove the entry from the registry,
        // not just clear the type's own flag.
        type.SetExtensions(".t");
        QVERIFY(!type.isRegistered());
        QVERIFY(!framework::FileTypeRegistry::contains("test"));
    }

    void releaseWithdrawsBoth()
    {
        FileTypes1::ReleaseRss();
        FileTypes1::ReleaseHtml();
        QVERIFY(FileTypes1::prss == nullptr);
        QVERIFY(FileTypes1::phtml == nullptr);
        QVERIFY(!framework::FileTypeRegistry::contains("rss"));
        QVERIFY(!framework::FileTypeRegistry::contains("html"));
    }
};

QTEST_GUILESS_MAIN(TestFileTypes)
#include "tst_file_types.moc"
