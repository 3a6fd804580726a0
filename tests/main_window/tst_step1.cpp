/*
 * Drives the first step of the main window through its Go button: a picture count and three link
 * patterns are turned into a photo feed, which is saved where the save dialog answers. Each test
 * fills the edit fields and sets the recording desktop's save answer. It presses Go, then compares
 * the desktop's recorded messages, save dialogs and launched folders with the bytes and entries
 * left in a fresh temporary folder. Helpers that fill the disk, make system calls fail, run code
 * before a call or hold the folder are created in a block around the press, so their effect ends
 * before the checks read any file. The unexpected-error test comes last because its report ends
 * the application's run.
 */
#include "core/files/folder_lock.h"
#include "core/files/leftover_name.h"
#include "core/photo_feed.h"
#include "framework/edit_field.h"
#include "framework/pending_events.h"
#include "framework/push_button.h"
#include "main_window/window1.h"
#include "support/app_test_main.h"
#include "support/failing_object.h"
#include "support/file_bytes.h"
#include "support/full_disk.h"
#include "support/interrupted_write.h"
#include "support/other_copy.h"
#include "support/other_process.h"
#include "support/other_program.h"
#include "support/system_call_faults.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace framework;

namespace
{

// Why a save leaves the feed alone before it writes anything.
enum class Hindrance {
    AnotherCopyWorksThere, // another copy of the application holds the folder
    OtherProgramHoldsIt,   // a program that is not this application holds the folder
    LockFails,             // the folder's lock fails with the system's error
    WriteInterrupted       // a killed save left a write in place whose copy is gone
};

// What goes wrong once the save has begun, leaving a text under a hidden name beside the feed.
enum class Trouble {
    ChangeNotPutBack, // an edit saved by rename comes out at the exchange and cannot go back
    ChangeKeptAside,  // an edit saved by rename is moved aside and cannot be moved back
    Damaged           // a write in place fails and the old content cannot be written back
};

} // namespace

// Registered so both enums can be columns of QTest data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(Hindrance)
Q_DECLARE_METATYPE(Trouble)

class TestStep1 : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function: every open window is deleted first, so each test gets a new
    // Window1, a newly installed recording desktop with empty records, and a new empty temporary
    // folder.
    void init()
    {
        qDeleteAll(Window::openWindows());
        m_desktop = &InstallRecordingDesktop();
        m_window = instance::Window1();
        // The window is activated so that focus checks through QApplication::focusWidget can see
        // focus move between its fields.
        m_window->activateWindow();
        m_tempDir = std::make_unique<QTemporaryDir>();
        // A failed QVERIFY in init fails the test before its body runs.
        QVERIFY(m_tempDir->isValid());
    }

    // Each row is a count text that must be refused: empty, zero, negative, letters, a separator,
    // trailing letters, an exponent or a fraction; a padded " +1 " is accepted in another test, so
    // neither spaces nor a plus sign are what is refused.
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
    // Each refused count gives exactly one message, opens no save dialog and no folder, puts focus
    // back in the count field and leaves its text as typed.
    void invalidCountAsksAgain()
    {
        QFETCH(QString, count);
        field("EditField1")->SetText(count);
        // Focus is moved to another field first, so the focus check below shows that the refusal
        // itself moves focus back to the count field.
        field("EditField2")->SetFocus();
        pressGo();
        QCOMPARE(m_desktop->messages, QStringList{"Please enter a valid number of pictures"});
        QVERIFY(m_desktop->saveDialogs.isEmpty());
        QVERIFY(m_desktop->launchedFolders.isEmpty());
        // QTRY_COMPARE polls through the event loop, because focus may be given back after the
        // message rather than at once.
        QTRY_COMPARE(QApplication::focusWidget(), field("EditField1")->lineEdit());
        QCOMPARE(field("EditField1")->Text(), count);
    }

    // A nullopt answer makes the save dialog report a cancel; the one dialog shown still asks for
    // an rss file named photos.rss, and nothing is said, opened or written.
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

    // Worked example of the placeholders: with a count of 1, <NN> turns 1 into 01 and <N> into 1,
    // so the link becomes p/01.html and the picture and thumbnail become i/1.jpg and t/1.jpg; the
    // & in the link's query must appear as &amp; in the XML.
    void savedFeedHasTheExactBytesAndItsFolderOpens()
    {
        field("EditField1")->SetText(" +1 ");
        field("EditField2")->SetText("p/<NN>.html?a=1&b=2");
        field("EditField3")->SetText("i/<N>.jpg");
        field("EditField4")->SetText("t/<N>.jpg");
        const QString target = dir().filePath("photos.rss");
        m_desktop->saveAnswer = target;
        pressGo();
        // The exact bytes: CRLF after every line except the closing </rss>, four-space indents per
        // level, and the thumbnail element before the content element.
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
        // After a good save the folder holding the feed is launched once, and no message is shown.
        QCOMPARE(m_desktop->launchedFolders, QStringList{dir().path()});
        QVERIFY(m_desktop->messages.isEmpty());
    }

    // A 5000-byte file of x already sits at the target; the new feed has to replace it whole, so
    // the result starts with the XML header and ends with </rss>, with none of the old bytes
    // before or after.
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

    // Two places where no feed can be written: a path whose parent is a regular file, and a path
    // that is itself a folder.
    void unwritablePlaceIsReportedAndOpensNothing_data()
    {
        QTest::addColumn<QString>("relativeTarget");
        QTest::newRow("parent is a regular file") << "plain-file/photos.rss";
        QTest::newRow("target is a folder") << "folder.rss";
    }
    // Both obstacles are made in every row, so each row also checks that the one it does not aim
    // at is left alone; the single message names the target with native separators, no folder
    // opens, the plain file keeps its bytes, the folder keeps its subfolder, and no third entry
    // appears.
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

    // The three link fields, each paired with the label that the refusal message quotes.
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
    // A control character U+0001 in any link pattern is refused before the save dialog opens; the
    // message quotes the field's label and the character's code, and focus moves to that field.
    void characterNoFeedCanHoldIsRefused()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, label);
        field("EditField1")->SetText("2");
        // Held in a QByteArray so the const char pointer given to field stays valid until the
        // focus check at the end.
        const QByteArray name = fieldName.toLatin1();
        field(name.constData())->SetText(QStringLiteral("Pages/\u0001<N>.html"));
        // Focus is parked in the count field, so the check below shows the refusal moves it to the
        // field that holds the character.
        field("EditField1")->SetFocus();
        pressGo();
        QCOMPARE(m_desktop->messages,
                 QStringList{"\"" + label +
                             "\" holds a character that a feed cannot contain (U+0001).\n"
                             "Please remove it."});
        QVERIFY(m_desktop->saveDialogs.isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), field(name.constData())->lineEdit());
    }

    // The disk gets room for 100 bytes, which is too little for a feed of three photos; the
    // message ends with the system's text for ENOSPC, the old feed keeps its bytes, and no hidden
    // file is left beside it.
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
        // QDir::Hidden is added so any hidden file the failed save left would appear in the list
        // and fail the comparison.
        QCOMPARE(
            QDir(dir().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"photos.rss"});
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

    // The target either holds an old feed that another program edits, or does not exist and
    // another program creates it.
    void feedChangedDuringTheSaveIsLeftAndSaid_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("an existing feed written over") << true;
        QTest::newRow("a feed made by another program") << false;
    }
    // Another program writes the target right before the save's renameat2 call when a feed
    // existed, or its linkat call when none did; the save must keep that program's bytes, say so
    // in one message, leave no second file and open nothing.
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
                QVERIFY(
                    WriteFileBytes(target, existed ? "the feed edited" : "another program's feed"));
            });
            pressGo();
        }
        QCOMPARE(m_desktop->messages,
                 QStringList{"The feed was not saved as \"" + QDir::toNativeSeparators(target) +
                             "\": another program changed the file while it was being saved, and "
                             "it was left as it is.\nPlease try again."});
        QCOMPARE(ReadFileBytes(target),
                 existed ? QByteArray("the feed edited") : QByteArray("another program's feed"));
        QCOMPARE(
            QDir(dir().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"photos.rss"});
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

    // A feed that is there but cannot be read is not replaced: what it holds is not known.
    void unreadableFeedIsLeftAndSaid()
    {
        const QString target = dir().filePath("photos.rss");
        QVERIFY(WriteFileBytes(target, "the old feed"));
        field("EditField1")->SetText("3");
        m_desktop->saveAnswer = target;
        {
            // fstat fails with EIO during this press, so the existing feed cannot be examined and
            // is neither replaced nor removed.
            const FailingCalls failing{{"fstat", EIO}};
            pressGo();
        }
        QCOMPARE(m_desktop->messages,
                 QStringList{"The feed was not saved as \"" + QDir::toNativeSeparators(target) +
                             "\": the file there could not be read.\n" + qt_error_string(EIO)});
        QCOMPARE(ReadFileBytes(target), QByteArray("the old feed"));
        QCOMPARE(
            QDir(dir().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"photos.rss"});
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

    // Four reasons to leave the feed alone before anything is written, each with its expected
    // message; arg later fills %1 with the feed's path and, for the held folder, %2 with the
    // holding process's id.
    void feedLeftAloneIsSaid_data()
    {
        QTest::addColumn<Hindrance>("hindrance");
        // %1: the feed's path; %2: the process that holds the folder.
        QTest::addColumn<QString>("message");
        QTest::newRow("another copy works in the folder")
            << Hindrance::AnotherCopyWorksThere
            << "The feed was not saved as \"%1\": another copy of Lumivu Enabler is working in "
               "this folder.\nPlease try again when it is done.";
        QTest::newRow("another program holds the folder")
            << Hindrance::OtherProgramHoldsIt
            << "The feed was not saved as \"%1\": python3 (process %2) is holding its folder.\n"
               "Please try again when it is done.";
        QTest::newRow("the folder cannot be locked")
            << Hindrance::LockFails
            << "The feed was not saved as \"%1\": its folder could not be locked.\n" +
                   qt_error_string(EIO);
        QTest::newRow("an earlier write was interrupted")
            << Hindrance::WriteInterrupted
            << "The feed was not saved as \"%1\": an earlier write of this file was interrupted, "
               "and the copy it was to be put back from is gone or no longer matches, so the file "
               "was left as it is.";
    }
    // Sets up the row's hindrance and presses Go with the wait for another copy cut to zero;
    // afterwards the old feed must keep its bytes, the folder must hold only what it held before,
    // and the row's message must be the only one.
    void feedLeftAloneIsSaid()
    {
        QFETCH(Hindrance, hindrance);
        QFETCH(QString, message);
        const QString target = dir().filePath("photos.rss");
        QVERIFY(WriteFileBytes(target, "the old feed"));
        QString mark;
        if (hindrance == Hindrance::WriteInterrupted) {
            // The mark of an interrupted write is left as a file beside the feed; it has to be
            // there afterwards too, because nothing could be put back from it.
            mark = LeaveMarkOfAnInterruptedWrite(target);
            QVERIFY(!mark.isEmpty());
        }
        field("EditField1")->SetText("3");
        m_desktop->saveAnswer = target;
        // Filled now so %1 takes the path: arg replaces the lowest-numbered marker left, so the
        // later arg with the process id fills %2.
        message = message.arg(QDir::toNativeSeparators(target));
        std::optional<ProgramHoldingFolder> program;
        if (hindrance == Hindrance::OtherProgramHoldsIt) {
            program.emplace(dir().path(), "python3");
            QVERIFY(program->ok());
            message = message.arg(program->pid());
        }
        {
            // Made in every row, but it only takes the folder's lock in the another-copy row.
            OtherCopy other(dir().path());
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
        QCOMPARE(m_desktop->messages, QStringList{message});
        QCOMPARE(ReadFileBytes(target), QByteArray("the old feed"));
        QStringList files{"photos.rss"};
        // The mark sorts before photos.rss in name order, so it is put first in the expected list.
        if (hindrance == Hindrance::WriteInterrupted)
            files.prepend(mark);
        QCOMPARE(QDir(dir().path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 files);
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

    // Three troubles that each leave exactly one hidden file holding a text; feedAfter is "new"
    // for the built feed, "-" for no file, and empty when the feed is not checked.
    void textUnderAHiddenNameIsNamed_data()
    {
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<QByteArray>("feedAfter"); // "new": the feed built; "-": no file
        QTest::addColumn<QByteArray>("hidden");    // what the one hidden file holds
        QTest::addColumn<QString>("message");      // %1: the feed's path; %2: the hidden file's
        QTest::newRow("saved over a change at the last moment")
            << Trouble::ChangeNotPutBack << QByteArray("new") << QByteArray("another program's")
            << "The feed was saved as \"%1\", but another program changed the file at the last "
               "moment, and that program's version could not be put back: it is now in \"%2\".\n" +
                   qt_error_string(EIO);
        QTest::newRow("not saved, the change kept aside")
            << Trouble::ChangeKeptAside << QByteArray("-") << QByteArray("another program's")
            << "The feed was not saved as \"%1\": another program changed the file while it was "
               "being saved, and that program's version could not be put back under its name: it "
               "is now in \"%2\".\nPlease try again.";
        // Here the old content is kept in the hidden file for the next run to write back, so that
        // file holds the old feed.
        QTest::newRow("not saved, the file damaged")
            << Trouble::Damaged << QByteArray() << QByteArray("the old feed")
            << "The feed could not be saved as \"%1\", and the file could not be put back as it "
               "was.\n" +
                   qt_error_string(EIO) +
                   "\nIts content from before is in \"%2\", from which Lumivu Enabler puts it "
                   "back the next time it works in this folder.";
    }
    // Sets up the row's trouble and presses Go, then finds the one hidden file, checks its bytes
    // and checks that the message names both the feed and that file in native form.
    void textUnderAHiddenNameIsNamed()
    {
        QFETCH(Trouble, trouble);
        QFETCH(QByteArray, feedAfter);
        QFETCH(QByteArray, hidden);
        QFETCH(QString, message);
        const QString target = dir().filePath("photos.rss");
        QVERIFY(WriteFileBytes(target, "the old feed"));
        if (trouble == Trouble::Damaged) {
            // A second name: the feed is written over in place.
            QCOMPARE(::link(QFile::encodeName(target).constData(),
                            QFile::encodeName(dir().filePath("album.rss")).constData()),
                     0);
        }
        field("EditField1")->SetText("3");
        m_desktop->saveAnswer = target;
        {
            // The other program's edit, saved by renaming a new file over the target, with the
            // bytes the hidden file must hold in two rows.
            const auto edit = [&] {
                EditAsOtherProgram(target, OtherProgramEdit::SaveByRename, "another program's");
            };
            switch (trouble) {
            case Trouble::ChangeNotPutBack: {
                // Saved right before the exchange, and the exchange back fails.
                const BeforeCall other("renameat2", 1, edit);
                const FailingCalls undo{{"renameat2", EIO, 2}};
                pressGo();
                break;
            }
            case Trouble::ChangeKeptAside: {
                // No exchange on this file system: the file is moved aside, and saved over right
                // before; moving it back fails.
                const BeforeCall other("renameat2", 2, edit);
                const FailingCalls faults{{"renameat2:exchange", EINVAL},
                                          {"renameat2:noreplace", EIO, 2}};
                pressGo();
                break;
            }
            case Trouble::Damaged: {
                // ftruncate fails with EIO during this press, so the write in place over the
                // linked feed fails.
                const FailingCalls faults{{"ftruncate", EIO}};
                pressGo();
                break;
            }
            }
        }
        // The one hidden file that holds the text; beside it, after a failed write in place, the
        // mark that has the next run put the file back from it.
        QStringList hiddenFiles =
            QDir(dir().path()).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden);
        // After a failed write in place there is also one mark, whose name is the feed's name
        // after a dot, then a fixed word and lowercase letters or digits; exactly one is expected,
        // and it is taken out so only the file with the text remains.
        if (trouble == Trouble::Damaged) {
            const QStringList marks = hiddenFiles.filter(
                QRegularExpression(QStringLiteral("^\\.photos\\.rss\\.lumivu-mark-[0-9a-z]+$")));
            QCOMPARE(marks.size(), 1);
            hiddenFiles.removeOne(marks[0]);
        }
        QCOMPARE(hiddenFiles.size(), 1);
        // The full path of that file, which the message's %2 must name in native form.
        const QString kept = dir().filePath(hiddenFiles[0]);
        QCOMPARE(ReadFileBytes(kept), hidden);
        QCOMPARE(m_desktop->messages, QStringList{message.arg(QDir::toNativeSeparators(target),
                                                              QDir::toNativeSeparators(kept))});
        if (feedAfter == "new")
            QVERIFY(ReadFileBytes(target).endsWith("</rss>"));
        else if (feedAfter == "-")
            QVERIFY(!QFileInfo::exists(target));
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

    // Runs only as root: the old feed is given to user 4321 and group 4322, and the new feed that
    // takes its place must keep both ids.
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

    // The largest 32-bit int is refused before any dialog opens, with one message that quotes the
    // count in photos, and focus goes back to the count field.
    void hugeCountIsRefusedBeforeBuilding()
    {
        field("EditField1")->SetText("2147483647");
        pressGo();
        QCOMPARE(m_desktop->messages.size(), 1);
        QVERIFY(m_desktop->messages[0].contains("2147483647 photos"));
        QVERIFY(m_desktop->saveDialogs.isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), field("EditField1")->lineEdit());
    }

    // With <NNNN> the number 12 is padded with zeros to four digits, giving Images/0012.jpg.
    void replacePlaceHoldersOfTheWindow()
    {
        QCOMPARE(m_window->ReplacePlaceHolders("Images/<NNNN>.jpg", 12),
                 QString("Images/0012.jpg"));
    }

    // One row saves the feed and the other cancels the dialog; in both a second press during the
    // build must do nothing.
    void goDuringTheBuildIsIgnored_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("saved") << false;
        QTest::newRow("dialog cancelled") << true;
    }
    // A press queued before Go runs during the build's first pending-event pass and must be
    // ignored; it sees no dialog yet, exactly one dialog follows, and a press after the build
    // opens a second dialog.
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
        // It stays -1 if the queued call never runs, so the check for 0 shows the call ran, and
        // ran before the save dialog opened.
        qsizetype dialogsThen = -1;
        QMetaObject::invokeMethod(
            &context,
            [&] {
                dialogsThen = m_desktop->saveDialogs.size();
                pressGo();
            },
            Qt::QueuedConnection);
        {
            // Turned on only around the press, and off again through the guard, so the queued
            // press is delivered inside the build.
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
            // The expected bytes come from the same builder fed with the window's own fields, so
            // only the count of 3 is fixed by the test.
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
        // Turned off right after the catch, once the handler has unwound.
        pending_events_testing::RunEveryPass(false);
        QVERIFY(unwound);
        QVERIFY(m_desktop->saveDialogs.isEmpty());
        // Nothing was asked or written: the error came before the save dialog.
        QVERIFY(QDir(dir().path()).isEmpty());
        // The next press is answered (a count of 0 is refused before any event can run).
        field("EditField1")->SetText("0");
        m_window->PushButton1_Action(nullptr);
        // Two messages: the first reports the error, the second refuses the count of 0, which
        // shows the handler still answers.
        QCOMPARE(m_desktop->messages.size(), 2);
        QCOMPARE(m_desktop->messages[1], QString("Please enter a valid number of pictures"));
    }

private:
    // Looks up one of the window's edit fields by its control name.
    EditField *field(const char *name) { return m_window->ControlAs<EditField>(name); }
    // Clicks PushButton1, the Go button of this step, the way a user would.
    void pressGo() { m_window->ControlAs<PushButton>("PushButton1")->click(); }

    RecordingDesktop *m_desktop = nullptr;
    Window1 *m_window = nullptr;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    // Only valid after init has made the folder.
    QTemporaryDir &dir() { return *m_tempDir; }
};

LUMIVU_APP_TEST_MAIN(TestStep1)
#include "tst_step1.moc"
