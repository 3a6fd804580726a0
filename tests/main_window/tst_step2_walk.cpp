/*
 * Drives the second step of the main window. Go walks the rows of the main list and handles each
 * row's tagged file: the old text is kept as a .bakN backup, and the page is rewritten with a head
 * snippet before </head> and a slideshow snippet before </body>. At the end the folder of the last
 * row is opened, and one report with details names every page that failed or got only one
 * insertion. Each test adds pages to a fresh temporary folder and tags list rows with their paths,
 * then checks page bytes, backups, folder entries and the recording desktop's messages, details
 * and launched folders. The walk must run once per press and leave the list as the user set it;
 * the unexpected-error test ends the run and so comes last.
 */
#include "core/files/folder_lock.h"
#include "core/files/leftover_name.h"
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
#include "support/interrupted_write.h"
#include "support/list_rows.h"
#include "support/other_copy.h"
#include "support/other_process.h"
#include "support/other_program.h"
#include "support/system_call_faults.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

using namespace framework;

namespace
{

// A page with both </head> and </body> and LF line ends, so both insertions can be made.
const QByteArray kPage =
    "<html>\n<head><title>Album</title></head>\n<body>\nPhotos\n</body>\n</html>\n";

// What kPage becomes after one walk: every line ends in CRLF, the head snippet sits right before
// </head>, and the slideshow snippet right before </body>.
QByteArray EnabledOnce()
{
    return "<html>\r\n<head><title>Album</title>" + lumivu::HeadSnippet() +
           "</head>\r\n<body>\r\nPhotos\r\n" + lumivu::SlideshowSnippet() +
           "</body>\r\n</html>\r\n";
}

// A page enabled without the slideshow link: the report names it.
const QByteArray kHeadOnlyPage = "<html>\n<head><title>Notes</title></head>\n<p>Notes</p>\n";

// What the user does while the walk is at its first page.
enum class DuringWalk {
    GoAgain,
    SortList,
    RemoveSelected,
    ClearList,
    DeleteKey,
    BackspaceKey,
    Drop
};

// Why a page is left alone before anything is written.
enum class Hindrance {
    AnotherCopyWorksThere, // another copy of the application holds the folder
    OtherProgramHoldsIt,   // a program that is not this application holds the folder
    LockFails,             // the folder's lock fails with the system's error
    WriteInterrupted       // a killed run left a write in place whose copy is gone
};

// What goes wrong once the page's write has begun, leaving a text under another name.
enum class Trouble {
    BackupLeftHidden, // the old page cannot take its backup name
    ChangeNotPutBack, // an edit saved by rename comes out at the exchange and cannot go back
};

} // namespace

// Registered so these enums can be columns of QTest data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(DuringWalk)
Q_DECLARE_METATYPE(Hindrance)
Q_DECLARE_METATYPE(Trouble)

class TestStep2Walk : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test: every open window is deleted, a new recording desktop is installed,
    // and a new main window and a new empty temporary folder are made for the pages.
    void init()
    {
        qDeleteAll(Window::openWindows());
        m_desktop = &InstallRecordingDesktop();
        m_window = instance::Window1();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // With no rows, Go writes nothing, opens no folder and says nothing.
    void emptyListTouchesNothing()
    {
        pressGo();
        QVERIFY(m_desktop->launchedFolders.isEmpty());
        QVERIFY(m_desktop->messages.isEmpty());
        QVERIFY(QDir(m_dir->path()).isEmpty());
    }

    // The old text goes to index.html.bak0 and the page gets the enabled bytes; the page's folder
    // is opened once, and the list keeps its single row as it was.
    void onePageIsBackedUpAndEnabled()
    {
        const QString page = addPage("index.html", kPage);
        pressGo();
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(ReadFileBytes(page), EnabledOnce());
        QCOMPARE(m_desktop->launchedFolders, QStringList{m_dir->path()});
        QVERIFY(m_desktop->messages.isEmpty());
        // The list is left as it was.
        QCOMPARE(list()->ListCount(), 1);
        QCOMPARE(list()->Cell(0, 0), QString("index.html"));
    }

    // A second walk takes the next free backup number: .bak1 holds the text after one walk, and
    // each snippet is inserted again, so it appears twice in a row before its closing tag; each
    // press opens the folder again.
    void secondPressMakesBak1AndInsertsAgain()
    {
        const QString page = addPage("index.html", kPage);
        pressGo();
        pressGo();
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(ReadFileBytes(page + ".bak1"), EnabledOnce());
        const QByteArray twice = ReadFileBytes(page);
        QVERIFY(twice.contains(lumivu::HeadSnippet() + lumivu::HeadSnippet() + "</head>"));
        QVERIFY(
            twice.contains(lumivu::SlideshowSnippet() + lumivu::SlideshowSnippet() + "</body>"));
        QCOMPARE(m_desktop->launchedFolders.size(), 2);
    }

    // Two rows for one page are two pages to the walk, giving two backups and the slideshow
    // snippet twice; the folder is opened only once, at the end of the walk.
    void samePageListedTwiceIsDoneTwice()
    {
        const QString page = addPage("index.html", kPage);
        addRow("index.html", page);
        pressGo();
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(ReadFileBytes(page + ".bak1"), EnabledOnce());
        QVERIFY(
            ReadFileBytes(page).contains(lumivu::SlideshowSnippet() + lumivu::SlideshowSnippet()));
        QCOMPARE(m_desktop->launchedFolders.size(), 1);
    }

    // Rows are added for b, then a; the folder opened is a's, because it is the last row's folder.
    void lastRowDecidesTheFolder()
    {
        QVERIFY(QDir(m_dir->path()).mkpath("a"));
        QVERIFY(QDir(m_dir->path()).mkpath("b"));
        addPage("b/index.html", kPage);
        addPage("a/index.html", kPage);
        pressGo();
        QCOMPARE(m_desktop->launchedFolders, QStringList{m_dir->filePath("a")});
    }

    // A missing file, a folder and a page whose backup name is too long are each left unchanged
    // and listed in row order in the details, while the good page is still enabled and its folder
    // opened.
    void failuresAreListedAndTheOthersStillDone()
    {
        const QString gone = addPage("gone.html", kPage);
        QVERIFY(QFile::remove(gone));
        const QString folder = m_dir->filePath("folder.html");
        QVERIFY(QDir().mkpath(folder));
        addRow("folder.html", folder);
        // The backup's name would be longer than any file name may be.
        const QString longName = QString(248, u'x') + ".html";
        // 248 x characters plus .html is 253 characters; adding .bak0 makes 258, more than a
        // single file name may hold, so no backup can be made and the page is not touched.
        const QString unbackable = addPage(longName, kPage);
        const QString good = addPage("index.html", kPage);
        pressGo();
        QCOMPARE(ReadFileBytes(good), EnabledOnce());
        QCOMPARE(ReadFileBytes(unbackable), kPage);
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(QFileInfo(folder).isDir());
        // A short summary; the list of pages is in the details.
        QCOMPARE(m_desktop->messages, QStringList{"3 of 4 pages could not be enabled.\n"
                                                  "The details list each of them and why."});
        // The details come as one text, with one line per page that was not fully enabled.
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

    // Four pages: head.html has no </body>, body.html has no </head>, index.html has both, and
    // full.html, the last, finds no room on the disk and is left with no backup.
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
        QCOMPARE(ReadFileBytes(good), EnabledOnce());
        QCOMPARE(ReadFileBytes(full), kPage);
        QVERIFY(!QFileInfo::exists(full + ".bak0"));
        // The summary counts the one failure and the two pages with only one insertion separately;
        // those two count as enabled.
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
            // The room equals kPage's size, so the backup copy fits but the write of the longer
            // enabled text then fails for lack of space.
            const FullDisk disk(kPage.size(), true);
            pressGo();
        }
        // The page holds kPage again after the failed write, and the detail line names its backup.
        QCOMPARE(ReadFileBytes(page), kPage);
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(m_desktop->messageDetails,
                 QStringList{QDir::toNativeSeparators(page) +
                             ": cannot write (No space left on device); the page is unchanged "
                             "and has a backup: index.html.bak0"});
    }

    // The four reasons to leave a page alone; each row gives the detail line's text after the
    // page's path, with %1 for the holding process's id.
    void pageLeftAloneIsSaid_data()
    {
        QTest::addColumn<Hindrance>("hindrance");
        // The line of the details, after "<page>: "; %1: the process that holds the folder.
        QTest::addColumn<QString>("outcome");
        QTest::newRow("another copy works in the folder")
            << Hindrance::AnotherCopyWorksThere
            << "another copy of Lumivu Enabler is working in this folder; left unchanged";
        QTest::newRow("another program holds the folder")
            << Hindrance::OtherProgramHoldsIt
            << "python3 (process %1) is holding this folder; left unchanged";
        QTest::newRow("the folder cannot be locked")
            << Hindrance::LockFails
            << "the folder could not be locked (" + qt_error_string(EIO) + "); left unchanged";
        QTest::newRow("an earlier write was interrupted")
            << Hindrance::WriteInterrupted
            << "an earlier write of this page was interrupted, and the copy it was to be put back "
               "from is gone or no longer matches; left as it is";
    }
    // Sets up the hindrance, presses Go with the wait for another copy cut to zero, and checks
    // that the page and the folder's files are as before and that the one detail line says why.
    void pageLeftAloneIsSaid()
    {
        QFETCH(Hindrance, hindrance);
        QFETCH(QString, outcome);
        const QString page = addPage("index.html", kPage);
        QString mark;
        if (hindrance == Hindrance::WriteInterrupted) {
            // The mark left beside the page must still be there afterwards, because nothing could
            // be put back from it.
            mark = LeaveMarkOfAnInterruptedWrite(page);
            QVERIFY(!mark.isEmpty());
        }
        std::optional<ProgramHoldingFolder> program;
        if (hindrance == Hindrance::OtherProgramHoldsIt) {
            program.emplace(m_dir->path(), "python3");
            QVERIFY(program->ok());
            outcome = outcome.arg(program->pid());
        }
        {
            // Made in every row, but it only takes the folder's lock in the another-copy row.
            OtherCopy other(m_dir->path());
            if (hindrance == Hindrance::AnotherCopyWorksThere)
                QVERIFY(other.tryLock());
            // Given up at the first look, rather than after the wait a user would have.
            const auto wait = lumivu::WaitForAnotherCopy();
            lumivu::folder_lock_testing::SetWaitForAnotherCopy(std::chrono::milliseconds(0));
            // The guard puts the earlier wait back when the block ends, even if a QVERIFY returns
            // from it early.
            const auto restore =
                qScopeGuard([wait] { lumivu::folder_lock_testing::SetWaitForAnotherCopy(wait); });
            std::vector<FailingCalls::Rule> faults;
            if (hindrance == Hindrance::LockFails)
                faults.push_back({"flock", EIO});
            const FailingCalls failing(faults);
            pressGo();
        }
        QCOMPARE(ReadFileBytes(page), kPage);
        QStringList files{"index.html"};
        if (hindrance == Hindrance::WriteInterrupted)
            files.prepend(mark);
        // Files only, with hidden ones included, so any hidden file the walk left would appear and
        // fail the comparison.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
        QCOMPARE(m_desktop->messages, QStringList{"1 of 1 page could not be enabled.\n"
                                                  "The details list each of them and why."});
        QCOMPARE(m_desktop->messageDetails,
                 QStringList{QDir::toNativeSeparators(page) + ": " + outcome});
    }

    // Three pages in a folder another program holds, with a page in a subfolder listed between
    // them: the held folder is tried once, at its first page, and its later pages are reported
    // without a second try.
    void aFolderAnotherProgramKeepsIsAskedForOnceAWalk()
    {
        QVERIFY(QDir(m_dir->path()).mkpath("elsewhere"));
        const QString first = addPage("index.html", kPage);
        const QString second = addPage("more.html", kPage);
        const QString elsewhere = addPage("elsewhere/index.html", kPage);
        const QString third = addPage("last.html", kPage);
        ProgramHoldingFolder program(m_dir->path(), "python3");
        QVERIFY(program.ok());
        int lockTries = 0;
        {
            const auto wait = lumivu::WaitForAnotherCopy();
            lumivu::folder_lock_testing::SetWaitForAnotherCopy(std::chrono::milliseconds(0));
            const auto restore =
                qScopeGuard([wait] { lumivu::folder_lock_testing::SetWaitForAnotherCopy(wait); });
            // Counts the walk's flock calls.
            const BeforeCall counting("flock", 0, [&] { ++lockTries; });
            pressGo();
        }
        // Once for the kept folder, at its first page, and once for the other folder.
        QCOMPARE(lockTries, 2);
        // The subfolder's page is enabled, while the three pages in the held folder keep their
        // bytes and each gets the same detail line.
        QCOMPARE(ReadFileBytes(elsewhere), EnabledOnce());
        for (const QString &page : {first, second, third})
            QCOMPARE(ReadFileBytes(page), kPage);
        const QString held =
            QString(": python3 (process %1) is holding this folder; left unchanged")
                .arg(program.pid());
        QCOMPARE(m_desktop->messages, QStringList{"3 of 4 pages could not be enabled.\n"
                                                  "The details list each of them and why."});
        QCOMPARE(m_desktop->messageDetails[0].split(u'\n'),
                 (QStringList{QDir::toNativeSeparators(first) + held,
                              QDir::toNativeSeparators(second) + held,
                              QDir::toNativeSeparators(third) + held}));
    }

    // Two troubles that leave a page's text in another file; kept is what that file must hold, and
    // summary is the expected message.
    void pageTextElsewhereIsNamed_data()
    {
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<QByteArray>("kept"); // what the file the line names holds
        QTest::addColumn<QString>("outcome"); // the line after "<page>: "; %1: that file's name
        QTest::addColumn<QString>("summary");
        // The page holds its new text: it is counted as enabled.
        QTest::newRow("backup left under its hidden name")
            << Trouble::BackupLeftHidden << kPage
            << "enabled, but its backup could not take its name (" + qt_error_string(EIO) +
                   "); its text from before is in %1, which the next run makes a backup"
            << "1 page was enabled, but its backup could not take its name.\n"
               "The details list each of them and why.";
        QTest::newRow("change not put back")
            << Trouble::ChangeNotPutBack << QByteArray("another program's page")
            << "changed by another program at the last moment, and its text could not be put "
               "back (" +
                   qt_error_string(EIO) +
                   "): the page now holds the enabled text made from the version before that "
                   "change, and the other program's text is in %1"
            << "1 of 1 page could not be enabled.\nThe details list each of them and why.";
    }
    // After the press the page holds the enabled text in both rows, exactly one other file is left
    // with the row's kept bytes, and the detail line names that file.
    void pageTextElsewhereIsNamed()
    {
        QFETCH(Trouble, trouble);
        QFETCH(QByteArray, kept);
        QFETCH(QString, outcome);
        QFETCH(QString, summary);
        const QString page = addPage("index.html", kPage);
        {
            const auto edit = [&] {
                EditAsOtherProgram(page, OtherProgramEdit::SaveByRename, "another program's page");
            };
            switch (trouble) {
            case Trouble::BackupLeftHidden: {
                // Every name the old page could take is refused.
                const FailingCalls faults{{"renameat2:noreplace", EIO}};
                pressGo();
                break;
            }
            case Trouble::ChangeNotPutBack: {
                // Saved right before the exchange, and the exchange back fails.
                const BeforeCall other("renameat2", 1, edit);
                const FailingCalls undo{{"renameat2", EIO, 2}};
                pressGo();
                break;
            }
            }
        }
        // The page is enabled from the text read, and the other file is the one the line names.
        QCOMPARE(ReadFileBytes(page), EnabledOnce());
        QStringList others = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
        // removeOne is true only if index.html was listed, and what remains must be the single
        // other file.
        QVERIFY(others.removeOne("index.html"));
        QCOMPARE(others.size(), 1);
        QCOMPARE(ReadFileBytes(m_dir->filePath(others[0])), kept);
        QCOMPARE(m_desktop->messages, QStringList{summary});
        QCOMPARE(m_desktop->messageDetails,
                 QStringList{QDir::toNativeSeparators(page) + ": " + outcome.arg(others[0])});
    }

    // The page's folder is removed after its row was added, so the page is reported as a missing
    // file, and no folder opens because the last row's folder is gone.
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

    // A row added without a path tag is passed over; it is the last row, so no folder opens,
    // although the page before it is enabled.
    void rowWithoutAFileIsPassedOver()
    {
        const QString page = addPage("index.html", kPage);
        list()->AddRow("no file");
        pressGo();
        QCOMPARE(ReadFileBytes(page), EnabledOnce());
        // The last row held no file: no folder opens.
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

    // Each row is one thing a user does during the walk, with the listed rows selected beforehand;
    // the drop adds two new files to the list.
    void walkRunsOnceWhateverHappensMeanwhile_data()
    {
        QTest::addColumn<DuringWalk>("action");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("Go again") << DuringWalk::GoAgain << QList<int>{};
        QTest::newRow("Sort List") << DuringWalk::SortList << QList<int>{};
        QTest::newRow("Remove selected Item(s)") << DuringWalk::RemoveSelected << QList<int>{1};
        QTest::newRow("Remove selected Item(s), none selected")
            << DuringWalk::RemoveSelected << QList<int>{};
        QTest::newRow("Clear List") << DuringWalk::ClearList << QList<int>{1};
        QTest::newRow("Delete key") << DuringWalk::DeleteKey << QList<int>{0, 2};
        QTest::newRow("Backspace key") << DuringWalk::BackspaceKey << QList<int>{1};
        QTest::newRow("Backspace key, none selected") << DuringWalk::BackspaceKey << QList<int>{};
        QTest::newRow("drop") << DuringWalk::Drop << QList<int>{1};
    }
    // Whatever the user does during the walk, the rows, tags and selection must end as expected,
    // with only dropped files added as rows; every page, dropped ones included, is enabled exactly
    // once with one backup, and one report names the pages without a slideshow link.
    void walkRunsOnceWhateverHappensMeanwhile()
    {
        QFETCH(DuringWalk, action);
        QFETCH(QList<int>, selected);
        // Not in the order of their names, so that a sort would move them.
        QList<std::pair<QString, QByteArray>> pages = {
            {addPage("c.html", kPage), kPage},
            {addPage("a.html", kHeadOnlyPage), kHeadOnlyPage},
            {addPage("b.html", kPage), kPage},
        };
        // The selection is set before the walk, so removals would have rows to act on and the
        // check after the walk shows it was kept.
        for (int row : selected)
            list()->SetSelected(row, true);
        // The expected rows and tags are taken before the walk; the dropped files are appended to
        // them after the existing rows.
        QStringList rows = names();
        QStringList files = tags();
        QList<std::pair<QString, QByteArray>> dropped;
        // The dropped files, e.html then d.html, are written beforehand and added to the pages, so
        // this same press must enable them and name d.html in its report.
        if (action == DuringWalk::Drop) {
            for (const auto &[name, bytes] :
                 {std::pair<QString, QByteArray>{"e.html", kPage}, {"d.html", kHeadOnlyPage}}) {
                const QString path = m_dir->filePath(name);
                QVERIFY(WriteFileBytes(path, bytes));
                dropped.append({path, bytes});
                rows.append(name);
                files.append(path);
            }
            pages += dropped;
        }

        // Delivered by the first pending-event pass of the walk; the context goes with the test,
        // and with it the call if it was never delivered.
        QObject context;
        bool duringWalk = false;
        QMetaObject::invokeMethod(
            &context,
            [&] {
                // pages[2] is b.html; if it still holds its old text when the action runs, the
                // action came during the walk, before that page was written.
                duringWalk = ReadFileBytes(pages[2].first) == pages[2].second;
                switch (action) {
                case DuringWalk::GoAgain:
                    pressGo();
                    break;
                case DuringWalk::SortList:
                    chooseFromContextMenu("Sort List");
                    break;
                case DuringWalk::RemoveSelected:
                    chooseFromContextMenu("Remove selected Item(s)");
                    break;
                case DuringWalk::ClearList:
                    chooseFromContextMenu("Clear List");
                    break;
                case DuringWalk::DeleteKey:
                    QTest::keyClick(list(), Qt::Key_Delete);
                    break;
                case DuringWalk::BackspaceKey:
                    QTest::keyClick(list(), Qt::Key_Backspace);
                    break;
                case DuringWalk::Drop:
                    drop({QUrl::fromLocalFile(dropped[0].first),
                          QUrl::fromLocalFile(dropped[1].first)});
                    break;
                }
            },
            Qt::QueuedConnection);
        pending_events_testing::RunEveryPass(true);
        const auto everyPass = qScopeGuard([] { pending_events_testing::RunEveryPass(false); });
        pressGo();

        QVERIFY(duringWalk);
        QCOMPARE(names(), rows);
        QCOMPARE(tags(), files);
        QCOMPARE(selectedRows(), selected);
        // Every page enabled once: one backup of its old text, the snippets inserted once.
        QStringList expectedFiles;
        // Each page must hold what RewritePageText makes of its old text, and its .bak0 must hold
        // the old text.
        for (const auto &[path, bytes] : pages) {
            QCOMPARE(ReadFileBytes(path), lumivu::RewritePageText(bytes));
            QCOMPARE(ReadFileBytes(path + ".bak0"), bytes);
            expectedFiles << QFileInfo(path).fileName() << QFileInfo(path).fileName() + ".bak0";
        }
        // Sorted to match the folder listing in name order; no .bak1 or other extra file may be
        // there.
        expectedFiles.sort();
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 expectedFiles);
        // One walk, one report, naming every page without its slideshow link, the dropped ones
        // included; nothing else was said.
        QStringList details;
        // Only the head-only pages, a.html and, in the drop row, d.html, lack </body> and get a
        // detail line.
        for (const auto &[path, bytes] : pages) {
            if (bytes == kHeadOnlyPage) {
                details << QDir::toNativeSeparators(path) +
                               ": enabled, but no </body> found: the slideshow link was not "
                               "added (backup: " +
                               QFileInfo(path).fileName() + ".bak0)";
            }
        }
        // One page gives the singular "1 page was", and two give "2 pages were".
        QCOMPARE(m_desktop->messages,
                 QStringList{(details.size() == 1 ? QString("1 page was")
                                                  : QString("%1 pages were").arg(details.size())) +
                             " enabled without one of the two insertions.\n"
                             "The details list each of them and why."});
        QCOMPARE(m_desktop->messageDetails, QStringList{details.join(u'\n')});
        QCOMPARE(m_desktop->launchedFolders, QStringList{m_dir->path()});
    }

    // Last: the report of an unexpected error ends the application's run for good.
    void unexpectedErrorStopsTheWalk()
    {
        const QString first = addPage("first.html", kPage);
        const QString second = addPage("second.html", kPage);
        pending_events_testing::RunEveryPass(true);
        // Delivered by the first pending-event pass of the walk.
        FailingObject failing;
        // The posted event is handled during the walk's first pending-event pass and raises the
        // unexpected error; its report is the only message.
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
        // The error comes before any page is written: both pages keep their bytes, and no backup
        // or other file exists.
        QCOMPARE(ReadFileBytes(first), kPage);
        QCOMPARE(ReadFileBytes(second), kPage);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"first.html", "second.html"}));
        QVERIFY(m_desktop->launchedFolders.isEmpty());
        // The walk is over however it ended: a row can be removed again.
        list()->SetSelected(0, true);
        // Character 127 goes to the list's key handler as a delete key; the true result and the
        // removed first row show that rows can be removed again.
        QVERIFY(m_window->MainList1_KeyDown(list(), QString(QChar(127))));
        QCOMPARE(tags(), QStringList{second});
    }

private:
    // Looks up the main list by its control name.
    Listbox *list() { return m_window->ControlAs<Listbox>("MainList1"); }
    // Clicks PushButton2, the Go button of this step, the way a user would.
    void pressGo() { m_window->ControlAs<PushButton>("PushButton2")->click(); }
    QStringList names() { return RowTexts(list()); }
    QStringList tags() { return RowTags(list()); }
    QList<int> selectedRows() { return SelectedRows(list()); }
    // Opens the list's context menu and chooses the command of that caption.
    void chooseFromContextMenu(const QString &caption)
    {
        // The desktop's pop-up answer picks the action with that caption, or none; it is cleared
        // after the event so later menus get no answer.
        m_desktop->popUpAnswer = [caption](QMenu *menu) -> QAction * {
            for (QAction *action : menu->actions()) {
                if (action->text() == caption)
                    return action;
            }
            return nullptr;
        };
        // A mouse context-menu event at (5, 5) in the viewport, with the matching global position,
        // is sent straight to the viewport.
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &event);
        m_desktop->popUpAnswer = nullptr;
    }
    void drop(const QList<QUrl> &urls) { DropFiles(list(), urls); }
    // The row shows text, and the tag in column 0 holds the path of the file the walk handles.
    void addRow(const QString &text, const QString &path)
    {
        list()->AddRow(text);
        list()->SetCellTag(list()->LastIndex(), 0, path);
    }
    // Writes the page in the temporary folder and lists it by file name with its full path as tag;
    // a failed write records a test failure.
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
