#include "core/photo_feed.h"
#include "framework/edit_field.h"
#include "framework/pending_events.h"
#include "framework/push_button.h"
#include "main_window/window1.h"
#include "support/app_test_main.h"
#include "support/failing_object.h"
#include "support/file_bytes.h"
#include "support/full_disk.h"
#include "support/system_call_faults.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace framework;

class TestStep1 : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        qDeleteAll(Window::openWindows());
        m_desktop = &InstallRecordingDesktop();
        m_window = instance::Window1();
        m_window->activateWindow();
        m_tempDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tempDir->isValid());
    }

    void invalidCountAsksAgain_data()
    {
        QTest::addColumn<QString>("count");
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-3";
        QTest::newRow("letters") << "abc";
        QTest::newRow("fraction below one") << "0.9";
        QTest::newRow("thousands separator") << "1,000";
        QTest::newRow("trailing letters") << "12abc";
        QTest::newRow("exponent") << "1e3";
        QTest::newRow("fraction") << "2.5";
    }
    void invalidCountAsksAgain()
    {
        QFETCH(QString, count);
        field("EditField1")->SetText(count);
        field("EditField2")->SetFocus();
        pressGo();
        QCOMPARE(m_desktop->messages, QStringList{"Please enter a valid number of pictures"});
        QVERIFY(m_desktop->saveDialogs.isEmpty());
        QVERIFY(m_desktop->launchedFolders.isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), field("EditField1")->lineEdit());
        QCOMPARE(field("EditField1")->Text(), count);
    }

    void cancelledDialogWritesNothing()
    {
        field("EditField1")->SetText("3");
        m_desktop->saveAnswer = std::nullopt;
        pressGo();
        QCOMPARE(m_desktop->saveDialogs.size(), 1);
        QCOMPARE(m_desktop->saveDialogs[0].fileTypeName, QString("rss"));
        QCOMPARE(m_desktop->saveDialogs[0].proposedName, QString("photos.rss"));
        QVERIFY(m_desktop->messages.isEmpty());
        QVERIFY(m_desktop->launchedFolders.isEmpty());
        QVERIFY(QDir(dir().path()).isEmpty());
    }

    void savedFeedHasTheExactBytesAndItsFolderOpens()
    {
        field("EditField1")->SetText(" +1 ");
        field("EditField2")->SetText("p/<NN>.html?a=1&b=2");
        field("EditField3")->SetText("i/<N>.jpg");
        field("EditField4")->SetText("t/<N>.jpg");
        const QString target = dir().filePath("photos.rss");
        m_desktop->saveAnswer = target;
        pressGo();
        const QByteArray expected =
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
            "<rss xmlns:media=\"http://search.yahoo.com/mrss\" version=\"2.0\">\r\n"
            "    <channel>\r\n"
            "        <item>\r\n"
            "            <link>p/01.html?a=1&amp;b=2</link>\r\n"
            "            <media:thumbnail url=\"t/1.jpg\"/>\r\n"
            "            <media:content url=\"i/1.jpg\"/>\r\n"
            "        </item>\r\n"
            "    </channel>\r\n"
            "</rss>";
        QCOMPARE(ReadFileBytes(target), expected);
        QCOMPARE(m_desktop->launchedFolders, QStringList{dir().path()});
        QVERIFY(m_desktop->messages.isEmpty());
    }

    void savingAgainReplacesTheFile()
    {
        const QString target = dir().filePath("again.rss");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
        old.close();
        field("EditField1")->SetText("1");
        m_desktop->saveAnswer = target;
        pressGo();
        QVERIFY(ReadFileBytes(target).startsWith("<?xml"));
        QVERIFY(ReadFileBytes(target).endsWith("</rss>"));
        QCOMPARE(m_desktop->launchedFolders.size(), 1);
    }

    void unwritablePlaceIsReportedAndOpensNothing_data()
    {
        QTest::addColumn<QString>("relativeTarget");
        QTest::newRow("parent is a regular file") << "plain-file/photos.rss";
        QTest::newRow("target is a folder") << "folder.rss";
    }
    void unwritablePlaceIsReportedAndOpensNothing()
    {
        QFETCH(QString, relativeTarget);
        QFile plain(dir().filePath("plain-file"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("keep me");
        plain.close();
        QVERIFY(QDir(dir().path()).mkpath("folder.rss/inside"));
        field("EditField1")->SetText("2");
        const QString target = dir().filePath(relativeTarget);
        m_desktop->saveAnswer = target;
        pressGo();
        QCOMPARE(m_desktop->messages.size(), 1);
        QVERIFY(m_desktop->messages[0].contains(QDir::toNativeSeparators(target)));
        QVERIFY(m_desktop->launchedFolders.isEmpty());
        QCOMPARE(ReadFileBytes(dir().filePath("plain-file")), QByteArray("keep me"));
        QVERIFY(QFileInfo(dir().filePath("folder.rss/inside")).isDir());
        QCOMPARE(QDir(dir().path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 (QStringList{"folder.rss", "plain-file"}));
    }

    void characterNoFeedCanHoldIsRefused_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("label");
        QTest::newRow("link") << "EditField2"
                              << "Link to Picture Pages";
        QTest::newRow("picture") << "EditField3"
                                 << "Link to Pictures";
        QTest::newRow("thumbnail") << "EditField4"
                                   << "Link to Thumbnails";
    }
    void characterNoFeedCanHoldIsRefused()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, label);
        field("EditField1")->SetText("2");
        const QByteArray name = fieldName.toLatin1();
        field(name.constData())->SetText(QStringLiteral("Pages/\u0001<N>.html"));
        field("EditField1")->SetFocus();
        pressGo();
        QCOMPARE(m_desktop->messages,
                 QStringList{"\"" + label +
                             "\" holds a character that a feed cannot contain (U+0001).\n"
                             "Please remove it."});
        QVERIFY(m_desktop->saveDialogs.isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), field(name.constData())->lineEdit());
    }

    void fullDiskIsReportedWithItsReason()
    {
        const QString target = dir().filePath("photos.rss");
        QVERIFY(WriteFileBytes(target, "the old feed"));
        field("EditField1")->SetText("3");
        m_desktop->saveAnswer = target;
        {
            const FullDisk disk(100);
            pressGo();
        }
        QCOMPARE(m_desktop->messages,
                 QStringList{"The feed could not be saved as \"" +
                             QDir::toNativeSeparators(target) + "\".\n" + qt_error_string(ENOSPC)});
        QCOMPARE(ReadFileBytes(target), QByteArray("the old feed"));
        QCOMPARE(
            QDir(dir().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"photos.rss"});
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

    void feedChangedDuringTheSaveIsLeftAndSaid_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("an existing feed touched") << true;
        QTest::newRow("a feed made by another program") << false;
    }
    void feedChangedDuringTheSaveIsLeftAndSaid()
    {
        QFETCH(bool, existed);
        const QString target = dir().filePath("photos.rss");
        if (existed)
            QVERIFY(WriteFileBytes(target, "the old feed"));
        field("EditField1")->SetText("3");
        m_desktop->saveAnswer = target;
        {
            // Right before the new feed would take the file's place or name.
            const BeforeCall other(existed ? "renameat2" : "linkat", 1, [&] {
                const struct timespec later[2] = {{0, UTIME_NOW}, {::time(nullptr) + 100, 0}};
                if (existed)
                    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), later, 0),
                             0);
                else
                    QVERIFY(WriteFileBytes(target, "another program's feed"));
            });
            pressGo();
        }
        QCOMPARE(m_desktop->messages,
                 QStringList{"The feed was not saved as \"" + QDir::toNativeSeparators(target) +
                             "\": another program changed the file while it was being saved, and "
                             "it was left as it is.\nPlease try again."});
        QCOMPARE(ReadFileBytes(target),
                 existed ? QByteArray("the old feed") : QByteArray("another program's feed"));
        QCOMPARE(
            QDir(dir().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"photos.rss"});
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

    void replacedFeedKeepsItsOwner()
    {
        if (::geteuid() != 0)
            QSKIP("only an administrator can give a file to another user");
        const QString target = dir().filePath("photos.rss");
        QVERIFY(WriteFileBytes(target, "the old feed"));
        QCOMPARE(::chown(QFile::encodeName(target).constData(), 4321, 4322), 0);
        field("EditField1")->SetText("1");
        m_desktop->saveAnswer = target;
        pressGo();
        QVERIFY(ReadFileBytes(target).endsWith("</rss>"));
        QCOMPARE(QFileInfo(target).ownerId(), 4321u);
        QCOMPARE(QFileInfo(target).groupId(), 4322u);
    }

    void hugeCountIsRefusedBeforeBuilding()
    {
        field("EditField1")->SetText("2147483647");
        pressGo();
        QCOMPARE(m_desktop->messages.size(), 1);
        QVERIFY(m_desktop->messages[0].contains("2147483647 photos"));
        QVERIFY(m_desktop->saveDialogs.isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), field("EditField1")->lineEdit());
    }

    void replacePlaceHoldersOfTheWindow()
    {
        QCOMPARE(m_window->ReplacePlaceHolders("Images/<NNNN>.jpg", 12),
                 QString("Images/0012.jpg"));
    }

    void goDuringTheBuildIsIgnored_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("saved") << false;
        QTest::newRow("dialog cancelled") << true;
    }
    void goDuringTheBuildIsIgnored()
    {
        QFETCH(bool, cancelled);
        field("EditField1")->SetText("3");
        const QString target = dir().filePath("photos.rss");
        if (!cancelled)
            m_desktop->saveAnswer = target;
        // Delivered by the first pending-event pass of the build; the context goes with the test,
        // and with it the call if it was never delivered.
        QObject context;
        qsizetype dialogsThen = -1;
        QMetaObject::invokeMethod(
            &context,
            [&] {
                dialogsThen = m_desktop->saveDialogs.size();
                pressGo();
            },
            Qt::QueuedConnection);
        {
            pending_events_testing::RunEveryPass(true);
            const auto everyPass = qScopeGuard([] { pending_events_testing::RunEveryPass(false); });
            pressGo();
        }
        QCOMPARE(dialogsThen, 0);
        QCOMPARE(m_desktop->saveDialogs.size(), 1);
        QVERIFY(m_desktop->messages.isEmpty());
        if (cancelled) {
            QVERIFY(QDir(dir().path()).isEmpty());
            QVERIFY(m_desktop->launchedFolders.isEmpty());
        } else {
            lumivu::PhotoFeedPatterns patterns;
            patterns.link = field("EditField2")->Text();
            patterns.picture = field("EditField3")->Text();
            patterns.thumbnail = field("EditField4")->Text();
            QCOMPARE(ReadFileBytes(target), lumivu::BuildPhotoFeed(3, patterns).value());
            QCOMPARE(m_desktop->launchedFolders, QStringList{dir().path()});
        }
        // Once the press is done, Go is heard again.
        pressGo();
        QCOMPARE(m_desktop->saveDialogs.size(), 2);
    }

    // Last: the report of an unexpected error ends the application's run for good.
    void unexpectedErrorDuringTheBuildLeavesGoHeard()
    {
        field("EditField1")->SetText("3");
        m_desktop->saveAnswer = dir().filePath("photos.rss");
        // Delivered by the first pending-event pass of the build.
        FailingObject failing;
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        bool unwound = false;
        pending_events_testing::RunEveryPass(true);
        try {
            // The handler itself: the exception must not cross Qt's widget code in a test.
            m_window->PushButton1_Action(nullptr);
        } catch (const RunEndedException &) {
            unwound = true;
        }
        pending_events_testing::RunEveryPass(false);
        QVERIFY(unwound);
        QVERIFY(m_desktop->saveDialogs.isEmpty());
        QVERIFY(QDir(dir().path()).isEmpty());
        // The next press is answered (a count of 0 is refused before any event can run).
        field("EditField1")->SetText("0");
        m_window->PushButton1_Action(nullptr);
        QCOMPARE(m_desktop->messages.size(), 2);
        QCOMPARE(m_desktop->messages[1], QString("Please enter a valid number of pictures"));
    }

private:
    EditField *field(const char *name) { return m_window->ControlAs<EditField>(name); }
    void pressGo() { m_window->ControlAs<PushButton>("PushButton1")->click(); }

    RecordingDesktop *m_desktop = nullptr;
    Window1 *m_window = nullptr;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QTemporaryDir &dir() { return *m_tempDir; }
};

LUMIVU_APP_TEST_MAIN(TestStep1)
#include "tst_step1.moc"
