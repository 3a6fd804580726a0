#include "core/page_enabler.h"
#include "framework/listbox.h"
#include "framework/pending_events.h"
#include "framework/push_button.h"
#include "framework/runtime_exception.h"
#include "main_window/window1.h"
#include "support/app_test_main.h"
#include "support/failing_object.h"
#include "support/file_bytes.h"
#include "support/full_disk.h"

#include <QTemporaryDir>

#include <unistd.h>

using namespace framework;

namespace
{

const QByteArray kPage =
    "<html>\n<head><title>Album</title></head>\n<body>\nPhotos\n</body>\n</html>\n";

QByteArray enabledOnce()
{
    return "<html>\r\n<head><title>Album</title>" + lumivu::HeadSnippet() +
           "</head>\r\n<body>\r\nPhotos\r\n" + lumivu::SlideshowSnippet() +
           "</body>\r\n</html>\r\n";
}

} // namespace

class TestStep2Walk : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        qDeleteAll(Window::openWindows());
        m_desktop = &InstallRecordingDesktop();
        m_window = instance::Window1();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void emptyListTouchesNothing()
    {
        pressGo();
        QVERIFY(m_desktop->launchedFolders.isEmpty());
        QVERIFY(m_desktop->messages.isEmpty());
        QVERIFY(QDir(m_dir->path()).isEmpty());
    }

    void onePageIsBackedUpAndEnabled()
    {
        const QString page = addPage("index.html", kPage);
        pressGo();
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(ReadFileBytes(page), enabledOnce());
        QCOMPARE(m_desktop->launchedFolders, QStringList{m_dir->path()});
        QVERIFY(m_desktop->messages.isEmpty());
        // The list is left as it was.
        QCOMPARE(list()->ListCount(), 1);
        QCOMPARE(list()->Cell(0, 0), QString("index.html"));
    }

    void secondPressMakesBak1AndInsertsAgain()
    {
        const QString page = addPage("index.html", kPage);
        pressGo();
        pressGo();
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(ReadFileBytes(page + ".bak1"), enabledOnce());
        const QByteArray twice = ReadFileBytes(page);
        QVERIFY(twice.contains(lumivu::HeadSnippet() + lumivu::HeadSnippet() + "</head>"));
        QVERIFY(
            twice.contains(lumivu::SlideshowSnippet() + lumivu::SlideshowSnippet() + "</body>"));
        QCOMPARE(m_desktop->launchedFolders.size(), 2);
    }

    void samePageListedTwiceIsDoneTwice()
    {
        const QString page = addPage("index.html", kPage);
        addRow("index.html", page);
        pressGo();
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(ReadFileBytes(page + ".bak1"), enabledOnce());
        QVERIFY(
            ReadFileBytes(page).contains(lumivu::SlideshowSnippet() + lumivu::SlideshowSnippet()));
        QCOMPARE(m_desktop->launchedFolders.size(), 1);
    }

    void lastRowDecidesTheFolder()
    {
        QVERIFY(QDir(m_dir->path()).mkpath("a"));
        QVERIFY(QDir(m_dir->path()).mkpath("b"));
        addPage("b/index.html", kPage);
        addPage("a/index.html", kPage);
        pressGo();
        QCOMPARE(m_desktop->launchedFolders, QStringList{m_dir->filePath("a")});
    }

    void failuresAreListedAndTheOthersStillDone()
    {
        const QString gone = addPage("gone.html", kPage);
        QVERIFY(QFile::remove(gone));
        const QString folder = m_dir->filePath("folder.html");
        QVERIFY(QDir().mkpath(folder));
        addRow("folder.html", folder);
        // The backup's name would be longer than any file name may be.
        const QString longName = QString(248, u'x') + ".html";
        const QString unbackable = addPage(longName, kPage);
        const QString good = addPage("index.html", kPage);
        pressGo();
        QCOMPARE(ReadFileBytes(good), enabledOnce());
        QCOMPARE(ReadFileBytes(unbackable), kPage);
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(QFileInfo(folder).isDir());
        // A short summary; the list of pages is in the details.
        QCOMPARE(m_desktop->messages, QStringList{"3 of 4 pages could not be enabled.\n"
                                                  "The details list each of them and why."});
        const QStringList details = m_desktop->messageDetails[0].split(u'\n');
        QCOMPARE(details,
                 (QStringList{
                     QDir::toNativeSeparators(gone) +
                         ": missing file (No such file or directory); left unchanged",
                     QDir::toNativeSeparators(folder) + ": not a regular file; left unchanged",
                     QDir::toNativeSeparators(unbackable) +
                         ": no backup possible (File name too long); left unchanged",
                 }));
        QCOMPARE(m_desktop->launchedFolders, QStringList{m_dir->path()});
    }

    void reportSaysWhatBecameOfEachPage()
    {
        const QByteArray head = "<head></head>\n";
        const QByteArray body = "<body></body>\n";
        const QString headOnly = addPage("head.html", head);
        const QString bodyOnly = addPage("body.html", body);
        const QString good = addPage("index.html", kPage);
        const QString full = addPage("full.html", kPage);
        {
            // Room for the new text of the first three pages (each old page becomes its own
            // backup), none for the last one's.
            qint64 room = 0;
            for (const QByteArray &page : {head, body, kPage})
                room += lumivu::RewritePageText(page).size();
            const FullDisk disk(room);
            pressGo();
        }
        QCOMPARE(ReadFileBytes(good), enabledOnce());
        QCOMPARE(ReadFileBytes(full), kPage);
        QVERIFY(!QFileInfo::exists(full + ".bak0"));
        QCOMPARE(m_desktop->messages,
                 QStringList{"1 of 4 pages could not be enabled.\n"
                             "2 pages were enabled without one of the two insertions.\n"
                             "The details list each of them and why."});
        QCOMPARE(m_desktop->messageDetails[0].split(u'\n'),
                 (QStringList{
                     QDir::toNativeSeparators(headOnly) +
                         ": enabled, but no </body> found: the slideshow link was not added "
                         "(backup: head.html.bak0)",
                     QDir::toNativeSeparators(bodyOnly) +
                         ": enabled, but no </head> found: the feed link and the viewer's script "
                         "were not added (backup: body.html.bak0)",
                     QDir::toNativeSeparators(full) +
                         ": cannot write (No space left on device); left unchanged",
                 }));
    }

    void failedWriteAfterTheBackupIsReportedAsUnchanged()
    {
        // A page with a second name is written over in place, after a copy as its backup.
        const QString page = addPage("index.html", kPage);
        QCOMPARE(::link(QFile::encodeName(page).constData(),
                        QFile::encodeName(m_dir->filePath("album.html")).constData()),
                 0);
        {
            const FullDisk disk(kPage.size(), true);
            pressGo();
        }
        QCOMPARE(ReadFileBytes(page), kPage);
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(m_desktop->messageDetails,
                 QStringList{QDir::toNativeSeparators(page) +
                             ": cannot write (No space left on device); the page is unchanged "
                             "and has a backup: index.html.bak0"});
    }

    void folderThatIsGoneIsNotOpened()
    {
        QVERIFY(QDir(m_dir->path()).mkdir("site"));
        const QString page = addPage("site/index.html", kPage);
        QVERIFY(QDir(m_dir->filePath("site")).removeRecursively());
        pressGo();
        QVERIFY(m_desktop->launchedFolders.isEmpty());
        QCOMPARE(m_desktop->messages.size(), 1);
        QVERIFY(m_desktop->messageDetails[0].startsWith(QDir::toNativeSeparators(page) +
                                                        ": missing file"));
    }

    void rowWithoutAFileIsPassedOver()
    {
        const QString page = addPage("index.html", kPage);
        list()->AddRow("no file");
        pressGo();
        QCOMPARE(ReadFileBytes(page), enabledOnce());
        // The last row held no file: no folder opens.
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

    // Last: the report of an unexpected error ends the application's run for good.
    void unexpectedErrorStopsTheWalk()
    {
        const QString first = addPage("first.html", kPage);
        const QString second = addPage("second.html", kPage);
        pending_events_testing::RunEveryPass(true);
        // Delivered by the first pending-event pass of the walk.
        FailingObject failing;
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        bool unwound = false;
        try {
            // The handler itself: the exception must not cross Qt's widget code in a test.
            m_window->PushButton2_Action(nullptr);
        } catch (const RunEndedException &) {
            // What the application's event dispatch catches, once the report is shown.
            unwound = true;
        }
        pending_events_testing::RunEveryPass(false);

        QVERIFY(unwound);
        QCOMPARE(m_desktop->messages.size(), 1);
        QVERIFY(m_desktop->messages[0].startsWith(
            "An unexpected error occurred and Lumivu Enabler must quit."));
        QCOMPARE(ReadFileBytes(first), kPage);
        QCOMPARE(ReadFileBytes(second), kPage);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"first.html", "second.html"}));
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

private:
    Listbox *list() { return m_window->ControlAs<Listbox>("MainList1"); }
    void pressGo() { m_window->ControlAs<PushButton>("PushButton2")->click(); }
    void addRow(const QString &text, const QString &path)
    {
        list()->AddRow(text);
        list()->SetCellTag(list()->LastIndex(), 0, path);
    }
    QString addPage(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(relative);
        if (!WriteFileBytes(path, bytes))
            QTest::qFail("cannot write the page", __FILE__, __LINE__);
        addRow(QFileInfo(path).fileName(), path);
        return path;
    }

    RecordingDesktop *m_desktop = nullptr;
    Window1 *m_window = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
};

LUMIVU_APP_TEST_MAIN(TestStep2Walk)
#include "tst_step2_walk.moc"
