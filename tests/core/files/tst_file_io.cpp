/*
 * Exercises the file writer's ways of replacing a file (exchange, write in place, move aside, new
 * file), the writing of a new file under a free backup name, reading that accepts only regular
 * files, and recovery of hidden leftovers. Faults come from the system-call hooks and the support
 * helpers: `FailingCalls` refuses calls, `BeforeCall` runs an action before the nth call of a
 * name, `FullDisk` limits space, and `RunKilledBeforeCall` kills at each step.
 * `RenameFailingAfterExchange`, with its file-scope counters, stands in for renameat2 so that an
 * exchange cannot be undone. Each test then checks the bytes, the inode, the mode and the full
 * list of names in the folder.
 */
#include "core/files/file_io.h"
#include "core/files/file_writer.h"
#include "core/files/leftover_name.h"
#include "core/files/leftover_recovery.h"
#include "core/files/staged_file.h"
#include "core/files/system_calls.h"
#include "support/file_bytes.h"
#include "support/full_disk.h"
#include "support/other_program.h"
#include "support/system_call_faults.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumivu;

namespace
{

// `kNew` is longer than `kOld`, so a write in place that fails to truncate, or a half-written
// result, shows in the bytes.
const QByteArray kOld = "old content of the file\n";
const QByteArray kNew = "the new content, longer than the old one\n";

// Paths are encoded with Qt's file-name encoding before they are passed to POSIX calls.
QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

// `stat` follows links, so this is the target's inode, and it is 0 when the path cannot be
// stat'ed.
quint64 Inode(const QString &path)
{
    struct stat st;
    return ::stat(Native(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Masking with 07777 keeps the permission and set-ID bits and drops the file type. The result is 0
// when `stat` fails.
mode_t Mode(const QString &path)
{
    struct stat st;
    return ::stat(Native(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in a folder, hidden ones included: a temporary file left behind shows here.
QStringList Names(const QString &folder)
{
    // The entries are sorted by name, so two lists compare directly.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QString Reason(const FileResult &result)
{
    // Turns the errno that a `FileResult` carries into readable text for failure messages.
    return qt_error_string(result.error());
}

// Once two names have been exchanged, the exchange back fails with EIO, and so do the renames
// after it that the rule names.
enum class RenamesFailing { ToKeptNames, Every };

system_calls_testing::SystemCalls g_beforeFailing;
RenamesFailing g_renamesFailing = RenamesFailing::ToKeptNames;
// Counts the renameat2 calls that carry `RENAME_EXCHANGE`. It is reset before each use, because it
// outlives the test rows.
int g_exchanges = 0;
// Counts renames whose target contains ".lumivu-kept-", so a test can tell whether a kept name was
// tried.
int g_keptNamesTried = 0;

// The first exchange goes through and any later exchange fails with EIO, so the exchange back is
// refused. After the first exchange, a plain rename fails too: always with `Every`, and with
// `ToKeptNames` only when its target is a kept name. For example, ".photos.rss.lumivu-kept-ab"
// then fails while "photos.rss.bak0" still passes.
int RenameFailingAfterExchange(int fromFolder, const char *from, int toFolder, const char *to,
                               unsigned flags)
{
    const bool exchange = (flags & RENAME_EXCHANGE) != 0;
    if (exchange)
        ++g_exchanges;
    // `to` is made into a `std::string_view`, so every rename routed here must pass a non-null
    // target.
    const bool toKeptName = std::string_view(to).find(".lumivu-kept-") != std::string_view::npos;
    g_keptNamesTried += toKeptName ? 1 : 0;
    const bool fails =
        exchange ? g_exchanges > 1
                 : g_exchanges > 0 && (g_renamesFailing == RenamesFailing::Every || toKeptName);
    if (fails) {
        errno = EIO;
        return -1;
    }
    return g_beforeFailing.renameat2(fromFolder, from, toFolder, to, flags);
}

// The file at path, as found now, replaced by the content.
WriteResult Replace(const QString &path, const FileContent &content)
{
    FoundFile found;
    // A failed lookup is returned as the write's status, and the rest of the `WriteResult` keeps
    // its default values.
    if (const FileResult looked = FindFile(path, &found); !looked.ok()) {
        WriteResult result;
        result.status = looked;
        return result;
    }
    return ReplaceFile(found, content);
}

} // namespace

class TestFileIo : public QObject
{
    Q_OBJECT
private slots:
    void replaceKeepsNamesAndLinks_data();
    void replaceKeepsNamesAndLinks();
    void replaceWritesInPlaceWhereTheOwnerCannotBeGivenBack();
    void replaceWithAnEditAtEveryStep_data();
    void replaceWithAnEditAtEveryStep();
    void replaceWhoseExchangeCannotBeUndone();
    void anotherProgramsFileIsKeptWhereItCannotGoBack_data();
    void anotherProgramsFileIsKeptWhereItCannotGoBack();
    void replaceKilledAtEveryStep_data();
    void replaceKilledAtEveryStep();
    void replaceNeverTakesANameThatAppeared();
    void replaceDrawsAnotherNameWhereOneIsTaken_data();
    void replaceDrawsAnotherNameWhereOneIsTaken();
    void replaceWhereTheNameCannotBeReplaced_data();
    void replaceWhereTheNameCannotBeReplaced();
    void replaceKeepsSetIdBits_data();
    void replaceKeepsSetIdBits();
    void replaceOnAFullDisk_data();
    void replaceOnAFullDisk();
    void replaceRefusesWhatIsNoRegularFile();
    void replaceThroughLinks_data();
    void replaceThroughLinks();
    void newFileWithoutLinks_data();
    void newFileWithoutLinks();
    void newFileUnderFreeName_data();
    void newFileUnderFreeName();
    void newFileUnderFreeNameOnAFullDisk();
    void recoveryRemovesOnlyWhatHoldsNoOnlyCopy();
    void readRegularFileOpensNothingElse_data();
    void readRegularFileOpensNothingElse();
};

// `Single` is one name, `HardLink` is a second hard link, `NewFile` is no file at all, and
// `SymbolicLink` makes the path a link to other.rss.
enum class Kind { Single, HardLink, NewFile, SymbolicLink };

// Each kind is paired with the strategy the writer is expected to choose for it.
void TestFileIo::replaceKeepsNamesAndLinks_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<WriteStrategy>("mode");

    QTest::newRow("one name: a new file takes its place")
        << Kind::Single << WriteStrategy::Exchange;
    QTest::newRow("two names: written over") << Kind::HardLink << WriteStrategy::InPlace;
    QTest::newRow("no file yet") << Kind::NewFile << WriteStrategy::NewFile;
    QTest::newRow("a link: its target") << Kind::SymbolicLink << WriteStrategy::Exchange;
}

void TestFileIo::replaceKeepsNamesAndLinks()
{
    QFETCH(Kind, kind);
    QFETCH(WriteStrategy, mode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photos.rss");
    const QString other = dir.filePath("other.rss");
    if (kind != Kind::NewFile)
        QVERIFY(WriteFileBytes(kind == Kind::SymbolicLink ? other : path, kOld));
    if (kind == Kind::HardLink)
        QCOMPARE(::link(Native(path).constData(), Native(other).constData()), 0);
    if (kind == Kind::SymbolicLink)
        QVERIFY(QFile::link("other.rss", path));
    // For `NewFile` this is 0, and for a link it is the inode of the target.
    const quint64 inodeBefore = Inode(path);

    const WriteResult result = Replace(path, FileContent::of(kNew));

    QVERIFY2(result.status.ok(), qPrintable(Reason(result.status)));
    QCOMPARE(result.strategy, mode);
    QCOMPARE(ReadFileBytes(path), kNew);
    switch (kind) {
    case Kind::Single:
        // An exchange puts a new inode under the name and leaves no hidden name behind.
        QVERIFY(Inode(path) != inodeBefore);
        QCOMPARE(Names(dir.path()), QStringList{"photos.rss"});
        break;
    case Kind::HardLink:
        // Writing in place keeps the inode, so the other hard link reads the new bytes too.
        QCOMPARE(Inode(path), inodeBefore);
        QCOMPARE(ReadFileBytes(other), kNew);
        break;
    case Kind::NewFile: {
        // `umask` can only be read by setting it, so it is set to 0 and then restored. A new file
        // is expected to get 0666 minus the mask: with a mask of 022, that is 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(Mode(path), 0666 & ~mask);
        QCOMPARE(Names(dir.path()), QStringList{"photos.rss"});
        break;
    }
    case Kind::SymbolicLink:
        // The link itself stays a link; only the file it points to is replaced.
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(ReadFileBytes(other), kNew);
        QCOMPARE(Names(dir.path()), (QStringList{"other.rss", "photos.rss"}));
        break;
    }
}

// Run as root, then as another user who may write the root-owned file but could not give a new
// file back to root. The writer must therefore keep the inode and the owner by writing in place.
void TestFileIo::replaceWritesInPlaceWhereTheOwnerCannotBeGivenBack()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to act as another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder and the file are opened to every user, so that only the owner question is left
    // for the writer to settle.
    QCOMPARE(::chmod(Native(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath("photos.rss");
    QVERIFY(WriteFileBytes(path, kOld));
    QCOMPARE(::chmod(Native(path).constData(), 0666), 0);
    const quint64 inodeBefore = Inode(path);

    WriteResult result;
    {
        // A user who may write the file but could not give a new one root's ownership.
        AsOtherUser nobody(kNobody);
        if (!nobody.ok())
            QSKIP("no second user id to act as");
        result = Replace(path, FileContent::of(kNew));
    }

    QVERIFY2(result.status.ok(), qPrintable(Reason(result.status)));
    QCOMPARE(result.strategy, WriteStrategy::InPlace);
    QCOMPARE(ReadFileBytes(path), kNew);
    QCOMPARE(Inode(path), inodeBefore);
    // The file still belongs to uid 0, which holds only because its inode was kept.
    QCOMPARE(QFileInfo(path).ownerId(), 0u);
    QCOMPARE(Names(dir.path()), QStringList{"photos.rss"});
}

// `error` is the errno the disk returns. `once` and `room` are passed to `FullDisk`. `damaged` is
// whether the write is expected to report `Damaged`.
void TestFileIo::replaceOnAFullDisk_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("once");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<qint64>("room"); // what the disk takes before it fails
    QTest::addColumn<int>("pages");   // the texts' length, in pages of the system's cache

    // A file that is exchanged or newly made never touches the old bytes, so running out of space
    // leaves the old file or no file.
    QTest::newRow("new file in place of the old")
        << Kind::Single << ENOSPC << false << false << qint64(10) << 0;
    QTest::newRow("no file yet") << Kind::NewFile << ENOSPC << false << false << qint64(10) << 0;
    // The room is reserved before anything is written over.
    QTest::newRow("written over: no room")
        << Kind::HardLink << ENOSPC << false << false << qint64(10) << 0;
    // The writer knows where its own write stopped, even inside a page.
    QTest::newRow("written over: a write fails, the old content put back")
        << Kind::HardLink << EIO << true << false << qint64(10) << 0;
    // The next run knows only what a kill or a failing disk can leave: whole pages of either text.
    QTest::newRow("written over: nothing can be put back")
        << Kind::HardLink << EIO << false << true << qint64(4096) << 3;
}

void TestFileIo::replaceOnAFullDisk()
{
    QFETCH(Kind, kind);
    QFETCH(int, error);
    QFETCH(bool, once);
    QFETCH(bool, damaged);
    QFETCH(qint64, room);
    QFETCH(int, pages);
    // The texts are repeated to fill whole pages. With 3 pages, the 24-byte `kOld` is repeated
    // 12288 / 24 = 512 times, and the 41-byte `kNew` 12288 / 41 = 299 times, giving 12259 bytes.
    const QByteArray oldText = pages > 0 ? kOld.repeated(pages * 4096 / kOld.size()) : kOld;
    const QByteArray newText = pages > 0 ? kNew.repeated(pages * 4096 / kNew.size()) : kNew;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photos.rss");
    if (kind != Kind::NewFile)
        QVERIFY(WriteFileBytes(path, oldText));
    if (kind == Kind::HardLink)
        QCOMPARE(::link(Native(path).constData(), Native(dir.filePath("other")).constData()), 0);
    // The names, the modification time and the mode are recorded so they can be compared after the
    // write.
    const QStringList namesBefore = Names(dir.path());
    const QDateTime modifiedBefore = QFileInfo(path).lastModified();
    const mode_t modeBefore = Mode(path);

    WriteResult result;
    {
        // A file written over fills the disk once its copy and mark are made: the write itself
        // is what fails.
        std::optional<FullDisk> disk;
        // For a write in place, the disk starts to fill only before the first fallocate, so the
        // copy and the mark made before it can be written. For the other kinds, the disk is full
        // from the start.
        std::optional<BeforeCall> atTheWrite;
        if (kind == Kind::HardLink)
            atTheWrite.emplace("fallocate", 1, [&] { disk.emplace(room, once, error); });
        else
            disk.emplace(room, once, error);
        result = Replace(path, FileContent::of(newText));
        // Inside the scope, the test requires that the disk really refused something, so the error
        // that follows is the disk's.
        QVERIFY(disk && disk->failures() > 0);
    }

    // The status must carry the same errno that was injected.
    QCOMPARE(result.status.error(), error);
    QCOMPARE(result.status.outcome() == FileOutcome::Damaged, damaged);
    if (damaged) {
        // The mark of the write and the copy it names stay, and the next run puts the file back.
        QCOMPARE(Names(dir.path()).size(), namesBefore.size() + 2);
        QCOMPARE(
            Names(dir.path()).filter(QRegularExpression("^\\.photos\\.rss\\.lumivu-mark-")).size(),
            1);
        // The next run must restore the old text and report nothing lost.
        QVERIFY(RecoverLeftovers(dir.path()).lost.isEmpty());
        QCOMPARE(ReadFileBytes(path), oldText);
        // With its own mode, not the private copy's.
        QCOMPARE(Mode(path), modeBefore);
    }
    // Whether damaged or not, once recovery has run where needed, the names are the same as
    // before.
    QCOMPARE(Names(dir.path()), namesBefore);
    if (kind != Kind::NewFile && !damaged) {
        QCOMPARE(ReadFileBytes(path), oldText);
        // An unchanged modification time shows that the old file was never written to.
        QCOMPARE(QFileInfo(path).lastModified(), modifiedBefore);
    }
}

void TestFileIo::replaceRefusesWhatIsNoRegularFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pipe = dir.filePath("pipe.rss");
    // A named pipe under the target name must be refused without opening it, and left where it is.
    QCOMPARE(::mkfifo(Native(pipe).constData(), 0644), 0);

    const WriteResult result = Replace(pipe, FileContent::of(kNew));

    QCOMPARE(result.status.error(), FileResult::kNotRegularFile);
    QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
    QCOMPARE(Names(dir.path()), QStringList{"pipe.rss"});
}

void TestFileIo::replaceThroughLinks_data()
{
    QTest::addColumn<QStringList>("links"); // each name links to the next; the last is the file
    QTest::addColumn<bool>("fileExists");

    // "store/feed.rss" is not a bare file name, so its link points to the absolute path under the
    // temporary folder. Bare names become relative links.
    QTest::newRow("a dangling link") << QStringList{"photos.rss", "store/feed.rss"} << false;
    QTest::newRow("a chain whose end is missing")
        << QStringList{"photos.rss", "b.rss", "c.rss"} << false;
    QTest::newRow("a chain to a file") << QStringList{"photos.rss", "b.rss", "c.rss"} << true;
}

void TestFileIo::replaceThroughLinks()
{
    QFETCH(QStringList, links);
    QFETCH(bool, fileExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("store"));
    // Each name is linked to the next in the list. "b.rss" stays relative, while "store/feed.rss"
    // becomes dir/store/feed.rss.
    for (qsizetype i = 0; i + 1 < links.size(); ++i)
        QVERIFY(QFile::link(QFileInfo(links[i + 1]).fileName() == links[i + 1]
                                ? links[i + 1]
                                : dir.filePath(links[i + 1]),
                            dir.filePath(links[i])));
    if (fileExists)
        QVERIFY(WriteFileBytes(dir.filePath(links.last()), kOld));

    const WriteResult result = Replace(dir.filePath(links.first()), FileContent::of(kNew));

    // When the end of the chain is missing, the write still succeeds and creates the file at the
    // end of the chain.
    QVERIFY2(result.status.ok(), qPrintable(Reason(result.status)));
    for (qsizetype i = 0; i + 1 < links.size(); ++i)
        QVERIFY(QFileInfo(dir.filePath(links[i])).isSymLink());
    QCOMPARE(ReadFileBytes(dir.filePath(links.last())), kNew);
}

using Edit = OtherProgramEdit;

// For each step, the other program's edit runs before the first call of that step. A save by
// rename and a write that puts the time back must be reported as `ChangedMeanwhile`, while a touch
// must let the save finish.
void TestFileIo::replaceWithAnEditAtEveryStep_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<FileOutcome>("outcome");
    QTest::addColumn<QByteArray>("content");

    // The same size as the old content, so that only the time or the status change tells.
    const QByteArray edited = QByteArray(kOld).replace("old", "new");
    // The system call that starts each step of a write by exchange, paired with the words used in
    // the row name.
    const struct {
        const char *call;
        const char *step;
    } steps[] = {
        {"openat", "the new file is made"}, {"fchown", "it is given the owner"},
        {"write", "it is written"},         {"fchmod", "it is given the mode"},
        {"fsync", "it is synced"},          {"linkat", "it takes a hidden name"},
        {"renameat2", "it is exchanged"},
    };
    for (const auto &step : steps) {
        QTest::addRow("saved by rename before %s", step.step)
            << step.call << Edit::SaveByRename << FileOutcome::ChangedMeanwhile << edited;
        // Only the bytes tell a change: a touch changes none, and the save goes on.
        QTest::addRow("touched before %s", step.step)
            << step.call << Edit::Touch << FileOutcome::Done << kNew;
        // Even right before the exchange: the file that comes out is read again to the byte.
        QTest::addRow("written over, time put back, before %s", step.step)
            << step.call << Edit::WriteInPlaceTimePutBack << FileOutcome::ChangedMeanwhile
            << edited;
    }
    // Once exchanged, the save is done: an edit after it is the newest version, and stays.
    QTest::newRow("saved by rename once exchanged")
        << "unlinkat" << Edit::SaveByRename << FileOutcome::Done << edited;
}

void TestFileIo::replaceWithAnEditAtEveryStep()
{
    QFETCH(QString, call);
    QFETCH(Edit, edit);
    QFETCH(FileOutcome, outcome);
    QFETCH(QByteArray, content);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photos.rss");
    QVERIFY(WriteFileBytes(path, kOld));
    const QByteArray edited = QByteArray(kOld).replace("old", "new");
    bool edited_ = false;

    WriteResult result;
    {
        // The hook is scoped, so it is gone before the checks run. It fires once, before the first
        // call of the row's name.
        const BeforeCall editor(call.toStdString(), 1, [&] {
            EditAsOtherProgram(path, edit, edited);
            edited_ = true;
        });
        result = Replace(path, FileContent::of(kNew));
    }

    // This proves the edit really ran at the chosen step.
    QVERIFY(edited_);
    QCOMPARE(result.status.outcome(), outcome);
    QCOMPARE(ReadFileBytes(path), content);
    // Whatever the outcome, no hidden name may stay behind.
    QCOMPARE(Names(dir.path()), QStringList{"photos.rss"});
}

// The other program saves by rename just before the first renameat2, the exchange, and the
// `FailingCalls` rule then makes the exchange back fail with EIO.
void TestFileIo::replaceWhoseExchangeCannotBeUndone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photos.rss");
    QVERIFY(WriteFileBytes(path, kOld));
    const QByteArray edited = QByteArray(kOld).replace("old", "new");

    WriteResult result;
    {
        const BeforeCall editor("renameat2", 1,
                                [&] { EditAsOtherProgram(path, Edit::SaveByRename, edited); });
        const FailingCalls undo{{"renameat2", EIO, 2}};
        result = Replace(path, FileContent::of(kNew));
    }

    // Damage, not a change left alone: the new feed holds the name, and the other program's stays
    // beside it under a hidden name that says whose it is.
    QCOMPARE(result.status.outcome(), FileOutcome::Damaged);
    QCOMPARE(ReadFileBytes(path), kNew);
    const QStringList names = Names(dir.path());
    // Only two names remain: the page and a hidden name holding the edit, which sorts first
    // because of its leading dot.
    QCOMPARE(names.size(), 2);
    QVERIFY(names.at(0).startsWith(".photos.rss.lumivu-"));
    QCOMPARE(ReadFileBytes(dir.filePath(names.at(0))), edited);
}

void TestFileIo::anotherProgramsFileIsKeptWhereItCannotGoBack_data()
{
    // `keptUnder` is a regular expression for the name that should hold the other program's file.
    // `keptNameTried` is whether a rename to a kept name must have been attempted.
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<bool>("backUp"); // BackUpAndReplace, or ReplaceFile
    QTest::addColumn<RenamesFailing>("failing");
    QTest::addColumn<QString>("keptUnder");  // the name the other program's file is kept under
    QTest::addColumn<bool>("keptNameTried"); // a kept name was tried for it

    // A feed has no backup name of its own, yet when no kept name can be taken, its file is
    // expected under photos.rss.bak0.
    QTest::newRow("a feed, no move to a kept name: a backup name of its own")
        << "photos.rss" << false << RenamesFailing::ToKeptNames << "^photos\\.rss\\.bak0$" << true;
    // Linked to a kept name: the name it came out under would be dropped by the next run.
    QTest::newRow("a feed, no rename at all: a kept name as a second name")
        << "photos.rss" << false << RenamesFailing::Every
        << "^\\.photos\\.rss\\.lumivu-kept-[0-9a-z]+$" << true;
    // For a page that is backed up, the other program's file goes straight to the backup name, and
    // no kept name is tried.
    QTest::newRow("a page, no move to a kept name: the page's backup")
        << "index.html" << true << RenamesFailing::ToKeptNames << "^index\\.html\\.bak0$" << false;
    QTest::newRow("a page, no rename at all: a kept name as a second name")
        << "index.html" << true << RenamesFailing::Every
        << "^\\.index\\.html\\.lumivu-kept-[0-9a-z]+$" << true;
}

// Another program saves by rename right before the exchange, and the exchange back fails: the new
// file holds the name, and the other program's file, which came out of the place, is kept under
// the name the result gives, whatever rename fails, and never removed.
void TestFileIo::anotherProgramsFileIsKeptWhereItCannotGoBack()
{
    QFETCH(QString, leaf);
    QFETCH(bool, backUp);
    QFETCH(RenamesFailing, failing);
    QFETCH(QString, keptUnder);
    QFETCH(bool, keptNameTried);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(leaf);
    QVERIFY(WriteFileBytes(path, kOld));
    const QByteArray edited = QByteArray(kOld).replace("old", "new");
    FoundFile found;
    QVERIFY(FindFile(path, &found).ok());
    // The naming is needed only on the `BackUpAndReplace` path.
    const BackupNaming naming(leaf);

    WriteResult result;
    {
        const BeforeCall editor("renameat2", 1,
                                [&] { EditAsOtherProgram(path, Edit::SaveByRename, edited); });
        // The counters and the mode are file-scope globals, so they are reset before each row.
        g_exchanges = 0;
        g_keptNamesTried = 0;
        g_renamesFailing = failing;
        // The installed table is read by swapping in an empty one. A copy of it, with only
        // renameat2 replaced, is then installed, and all other calls go through unchanged.
        system_calls_testing::SystemCalls calls = system_calls_testing::SetSystemCalls({});
        g_beforeFailing = calls;
        calls.renameat2 = &RenameFailingAfterExchange;
        system_calls_testing::SetSystemCalls(calls);
        // The guard puts back the original table when the block is left, even if a failed check
        // returns early.
        const auto restore =
            qScopeGuard([] { system_calls_testing::SetSystemCalls(g_beforeFailing); });
        result = backUp ? BackUpAndReplace(found, FileContent::of(kNew), dir.path(), naming, 0)
                        : ReplaceFile(found, FileContent::of(kNew));
    }

    // The exchange was made, and its undoing failed.
    QCOMPARE(g_exchanges, 2);
    QCOMPARE(g_keptNamesTried > 0, keptNameTried);
    // The exchange strategy is reported even though it could not be undone.
    QCOMPARE(result.strategy, WriteStrategy::Exchange);
    const Outcome outcome = OutcomeOf(result);
    QCOMPARE(outcome.kind, OutcomeKind::ChangeNotPutBack);
    QCOMPARE(outcome.error, EIO);
    // The new text holds the name; the other program's stands, to the byte, where the outcome
    // says, and nothing else is left.
    QCOMPARE(ReadFileBytes(path), kNew);
    const QFileInfo kept(outcome.backupPath);
    QCOMPARE(kept.path(), dir.path());
    QVERIFY2(QRegularExpression(keptUnder).match(kept.fileName()).hasMatch(),
             qPrintable(kept.fileName()));
    QCOMPARE(ReadFileBytes(outcome.backupPath), edited);
    struct stat keptFile;
    QCOMPARE(::stat(Native(outcome.backupPath).constData(), &keptFile), 0);
    // `lstat` is used so that a link would show its own inode. Every name left must be the leaf or
    // a second name of the kept file.
    for (const QString &name : Names(dir.path())) {
        struct stat st;
        QCOMPARE(::lstat(Native(dir.filePath(name)).constData(), &st), 0);
        QVERIFY2(name == leaf || st.st_ino == keptFile.st_ino, qPrintable(name));
    }

    // The next run in the folder finds the hidden name, if it is one, but the other program's
    // text stays, under one name.
    RecoverLeftovers(dir.path());
    QCOMPARE(ReadFileBytes(path), kNew);
    QStringList holding;
    for (const QString &name : Names(dir.path())) {
        if (ReadFileBytes(dir.filePath(name)) == edited)
            holding << name;
    }
    // After recovery, exactly one name holds the edited bytes, and it is the one the outcome
    // reported.
    QCOMPARE(holding, QStringList{kept.fileName()});
}

void TestFileIo::replaceKilledAtEveryStep_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("exchanged") << Kind::Single;
    QTest::newRow("written over") << Kind::HardLink;
    QTest::newRow("no file yet") << Kind::NewFile;
}

void TestFileIo::replaceKilledAtEveryStep()
{
    QFETCH(Kind, kind);
    QStringList killedAt;
    // `nth` rises until `RunKilledBeforeCall` reports no call name, meaning the write finished
    // before the nth call.
    for (int nth = 1;; ++nth) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("photos.rss");
        if (kind != Kind::NewFile)
            QVERIFY(WriteFileBytes(path, kOld));
        if (kind == Kind::HardLink)
            QCOMPARE(::link(Native(path).constData(), Native(dir.filePath("other")).constData()),
                     0);

        const std::string call =
            RunKilledBeforeCall(nth, [&] { Replace(path, FileContent::of(kNew)); });
        if (call.empty())
            break;
        killedAt << QString::fromStdString(call);
        const QString where =
            QStringLiteral("killed before call %1 (%2)").arg(nth).arg(call.data());

        // The feed as it was or complete, never anything between; and once the next run in the
        // folder has put right what the kill left, nothing else.
        const auto check = [&](const QString &when) {
            const QByteArray now = ReadFileBytes(path);
            if (kind == Kind::NewFile)
                QVERIFY2(now == "<unreadable>" || now == kNew, qPrintable(when));
            else
                QVERIFY2(now == kOld || now == kNew, qPrintable(when));
            if (kind == Kind::HardLink)
                QVERIFY2(Inode(dir.filePath("other")) == Inode(path), qPrintable(when));
        };
        check(where);
        QVERIFY2(RecoverLeftovers(dir.path()).lost.isEmpty(), qPrintable(where));
        check(where + ", then the next run");
        QStringList expected{"photos.rss"};
        if (kind == Kind::HardLink)
            expected.prepend("other");
        // For a new file killed before its name appeared, recovery must leave the folder empty.
        if (kind == Kind::NewFile && ReadFileBytes(path) != kNew)
            expected.clear();
        QVERIFY2(Names(dir.path()) == expected,
                 qPrintable(where + ", then the next run: " + Names(dir.path()).join(", ")));
    }
    // At least five kill points are required, so the hook is known to have cut the write at
    // several steps.
    QVERIFY2(killedAt.size() >= 5, qPrintable(killedAt.join(", ")));
}

void TestFileIo::replaceNeverTakesANameThatAppeared()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photos.rss");
    // Another program makes the file while the new one is written.
    const BeforeCall other("linkat", 1, [&] { QVERIFY(WriteFileBytes(path, "another's")); });

    const WriteResult result = Replace(path, FileContent::of(kNew));

    // The write reports `ChangedMeanwhile` and is not ok, and the other file's bytes stay under
    // the name.
    QCOMPARE(result.status.outcome(), FileOutcome::ChangedMeanwhile);
    QVERIFY(!result.status.ok());
    QCOMPARE(ReadFileBytes(path), QByteArray("another's"));
    QCOMPARE(Names(dir.path()), QStringList{"photos.rss"});
}

// Where the old content goes.
enum class Backup { None, Beside, Elsewhere };
// What the file system of the folder refuses.
enum class Refused { Nothing, UnnamedFiles, Exchange, ExchangeAndNoReplace };

// Maps each refused feature to the `FailingCalls` rules that refuse it, with the errno that such a
// file system returns.
std::vector<FailingCalls::Rule> RulesOf(Refused refused)
{
    switch (refused) {
    case Refused::Nothing:
        return {};
    case Refused::UnnamedFiles:
        return {{"openat:unnamed", EOPNOTSUPP}};
    case Refused::Exchange:
        return {{"renameat2:exchange", EINVAL}};
    case Refused::ExchangeAndNoReplace:
        // A FUSE or network mount: a move that must not replace a name is a link and an unlink.
        return {{"renameat2:exchange", EINVAL},
                {"renameat2:noreplace", EINVAL},
                {"openat:unnamed", EOPNOTSUPP}};
    }
    return {};
}

// Each row takes the first hidden name the write would draw for one role, and picks a starting
// file and backup that make the write use that role.
void TestFileIo::replaceDrawsAnotherNameWhereOneIsTaken_data()
{
    using Role = LeftoverName::Role;
    QTest::addColumn<Role>("role"); // of the hidden name that is taken
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Backup>("backup");
    QTest::addColumn<Refused>("refused");
    QTest::addColumn<WriteStrategy>("strategy");

    QTest::newRow("part, where files cannot be made without a name")
        << Role::Part << Kind::Single << Backup::None << Refused::UnnamedFiles
        << WriteStrategy::Exchange;
    QTest::newRow("swap, for an exchange") << Role::Swap << Kind::Single << Backup::None
                                           << Refused::Nothing << WriteStrategy::Exchange;
    QTest::newRow("swap, for an exchange that keeps a backup")
        << Role::Swap << Kind::Single << Backup::Beside << Refused::Nothing
        << WriteStrategy::Exchange;
    QTest::newRow("drop, for the old file exchanged out")
        << Role::Drop << Kind::Single << Backup::None << Refused::Nothing
        << WriteStrategy::Exchange;
    QTest::newRow("aside, where names cannot be exchanged")
        << Role::Aside << Kind::Single << Backup::Beside << Refused::Exchange
        << WriteStrategy::MoveAside;
    QTest::newRow("aside, on a mount that renames only by replacing")
        << Role::Aside << Kind::Single << Backup::Beside << Refused::ExchangeAndNoReplace
        << WriteStrategy::MoveAside;
    QTest::newRow("copy, for a write in place") << Role::Copy << Kind::HardLink << Backup::None
                                                << Refused::Nothing << WriteStrategy::InPlace;
    QTest::newRow("copy beside a file whose backup goes elsewhere")
        << Role::Copy << Kind::HardLink << Backup::Elsewhere << Refused::Nothing
        << WriteStrategy::InPlace;
    QTest::newRow("mark, for a write in place") << Role::Mark << Kind::HardLink << Backup::Beside
                                                << Refused::Nothing << WriteStrategy::InPlace;
}

void TestFileIo::replaceDrawsAnotherNameWhereOneIsTaken()
{
    QFETCH(LeftoverName::Role, role);
    QFETCH(Kind, kind);
    QFETCH(Backup, backup);
    QFETCH(Refused, refused);
    QFETCH(WriteStrategy, strategy);
    const FailingCalls faults(RulesOf(refused));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photos.rss");
    QVERIFY(WriteFileBytes(path, kOld));
    QStringList expected{"photos.rss"};
    if (kind == Kind::HardLink) {
        QCOMPARE(::link(Native(path).constData(), Native(dir.filePath("other")).constData()), 0);
        expected << "other";
    }
    const QString elsewhere = dir.filePath("backups");
    if (backup == Backup::Elsewhere) {
        QVERIFY(QDir().mkdir(elsewhere));
        expected << "backups";
    }
    if (backup == Backup::Beside)
        expected << "photos.rss.bak0";
    // Another file stands under the first name the write draws for the role.
    const QByteArray taken =
        LeftoverName{"photos.rss", role, backup != Backup::None, Inode(path)}.make();
    const QString takenPath = dir.filePath(QFile::decodeName(taken));
    const QByteArray takenBytes = "the file that has the name drawn first\n";
    QVERIFY(WriteFileBytes(takenPath, takenBytes));
    const quint64 takenInode = Inode(takenPath);
    expected << QFile::decodeName(taken);
    leftover_name_testing::SetNextNames(role, {taken});
    // The queued names are cleared even if a check fails, so the next row draws names as usual.
    const auto forget = qScopeGuard([] { leftover_name_testing::SetNextNames({}, {}); });

    FoundFile found;
    QVERIFY(FindFile(path, &found).ok());
    const BackupNaming naming("photos.rss");
    const WriteResult result =
        backup == Backup::None
            ? ReplaceFile(found, FileContent::of(kNew))
            : BackUpAndReplace(found, FileContent::of(kNew),
                               backup == Backup::Beside ? dir.path() : elsewhere, naming, 0);

    // The name was drawn, and passed over for another: the write is done as if it were free.
    QCOMPARE(leftover_name_testing::NextNamesLeft(), 0);
    QVERIFY2(result.status.ok(), qPrintable(Reason(result.status)));
    QCOMPARE(result.strategy, strategy);
    QCOMPARE(ReadFileBytes(path), kNew);
    if (kind == Kind::HardLink)
        QCOMPARE(ReadFileBytes(dir.filePath("other")), kNew);
    if (backup != Backup::None)
        QCOMPARE(ReadFileBytes(result.backupPath), kOld);
    // The file under the taken name is as it was, and nothing else stays.
    QCOMPARE(ReadFileBytes(takenPath), takenBytes);
    // The taken file keeps both its bytes and its inode, so it was neither written over nor
    // renamed away.
    QCOMPARE(Inode(takenPath), takenInode);
    // Both lists are sorted because `expected` was built in no particular order.
    QStringList names = Names(dir.path());
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
}

void TestFileIo::replaceWhereTheNameCannotBeReplaced_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<WriteStrategy>("mode");

    // With EBUSY or EXDEV the writer writes in place and keeps the inode. With EINVAL it moves the
    // file aside, and a new inode takes the name.
    QTest::newRow("a mount point") << EBUSY << WriteStrategy::InPlace;
    QTest::newRow("another file system") << EXDEV << WriteStrategy::InPlace;
    // Moved aside, checked, and the new file named.
    QTest::newRow("no exchange on this file system") << EINVAL << WriteStrategy::MoveAside;
}

void TestFileIo::replaceWhereTheNameCannotBeReplaced()
{
    QFETCH(int, error);
    QFETCH(WriteStrategy, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photos.rss");
    QVERIFY(WriteFileBytes(path, kOld));
    const quint64 inodeBefore = Inode(path);

    WriteResult result;
    {
        const FailingCalls fileSystem{{"renameat2:exchange", error}};
        result = Replace(path, FileContent::of(kNew));
    }

    QVERIFY2(result.status.ok(), qPrintable(Reason(result.status)));
    QCOMPARE(result.strategy, mode);
    QCOMPARE(ReadFileBytes(path), kNew);
    // The inode is unchanged exactly when the file was written in place.
    QCOMPARE(Inode(path) == inodeBefore, mode == WriteStrategy::InPlace);
    QCOMPARE(Names(dir.path()), QStringList{"photos.rss"});
}

void TestFileIo::replaceKeepsSetIdBits_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("twoNames");

    // A file with one name is swapped, and one with two names is written over. Both must end with
    // the set-ID bits they started with.
    QTest::newRow("set-user-ID, swapped") << 04755 << false;
    QTest::newRow("set-group-ID, swapped") << 02775 << false;
    QTest::newRow("both, written over") << 06755 << true;
}

void TestFileIo::replaceKeepsSetIdBits()
{
    QFETCH(int, mode);
    QFETCH(bool, twoNames);
    if (::geteuid() != 0)
        QSKIP("needs root, to act as another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::chmod(Native(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath("photos.rss");
    QVERIFY(WriteFileBytes(path, kOld));
    // The user owns the file: writing it as that user clears the set-ID bits.
    QCOMPARE(::chown(Native(path).constData(), kNobody, kNobody), 0);
    QCOMPARE(::chmod(Native(path).constData(), mode_t(mode)), 0);
    if (twoNames)
        QCOMPARE(::link(Native(path).constData(), Native(dir.filePath("other")).constData()), 0);

    WriteResult result;
    {
        AsOtherUser nobody(kNobody);
        if (!nobody.ok())
            QSKIP("no second user id to act as");
        result = Replace(path, FileContent::of(kNew));
    }

    QVERIFY2(result.status.ok(), qPrintable(Reason(result.status)));
    QCOMPARE(result.strategy, twoNames ? WriteStrategy::InPlace : WriteStrategy::Exchange);
    QCOMPARE(ReadFileBytes(path), kNew);
    // The full mode, set-ID bits included, and the owner nobody must survive either path.
    QCOMPARE(Mode(path), mode_t(mode));
    QCOMPARE(QFileInfo(path).ownerId(), uint(kNobody));
}

void TestFileIo::newFileWithoutLinks_data()
{
    QTest::addColumn<int>("missing"); // 1: no unnamed files, 2: nor exclusive renames, 3: nor links
    QTest::newRow("no files without a name") << 1;
    QTest::newRow("nor renames that never replace") << 2;
    QTest::newRow("nor links") << 3;
}

void TestFileIo::newFileWithoutLinks()
{
    QFETCH(int, missing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // page.bak0 is taken beforehand, so the free name has to be page.bak1.
    QVERIFY(WriteFileBytes(dir.filePath("page.bak0"), "taken"));
    QVERIFY(WriteFileBytes(dir.filePath("old.rss"), kOld));
    // Level 1 refuses only unnamed files. Level 2 also refuses renames that must not replace.
    // Level 3 also refuses links, with EPERM.
    const FailingCalls fileSystem{
        {"openat:unnamed", EOPNOTSUPP},
        {missing >= 2 ? "renameat2:noreplace" : "-", EINVAL},
        {missing >= 3 ? "linkat" : "-", EPERM},
    };

    QString name;
    // A backup under a free name and a feed replacement both have to work on this reduced file
    // system.
    const FileResult backup = WriteNewFileUnderFreeName(dir.path(), BackupNaming("page"), 0, kOld,
                                                        FileIdentity{}, -1, &name);
    const WriteResult feed = Replace(dir.filePath("photos.rss"), FileContent::of(kNew));

    QVERIFY2(backup.ok(), qPrintable(Reason(backup)));
    QCOMPARE(name, QString("page.bak1"));
    QCOMPARE(ReadFileBytes(dir.filePath("page.bak1")), kOld);
    QCOMPARE(ReadFileBytes(dir.filePath("page.bak0")), QByteArray("taken"));
    QVERIFY2(feed.status.ok(), qPrintable(Reason(feed.status)));
    QCOMPARE(ReadFileBytes(dir.filePath("photos.rss")), kNew);
    // No temporary name is left behind.
    QCOMPARE(Names(dir.path()), (QStringList{"old.rss", "page.bak0", "page.bak1", "photos.rss"}));
}

void TestFileIo::newFileUnderFreeName_data()
{
    QTest::addColumn<QStringList>("taken"); // "dir:" a folder, "link:" a dangling link
    QTest::addColumn<qint64>("first");
    QTest::addColumn<QString>("claimed");

    QTest::newRow("first free") << QStringList() << qint64(0) << "page.bak0";
    QTest::newRow("taken after it was chosen")
        << QStringList{"page.bak0"} << qint64(0) << "page.bak1";
    // A file, a dangling link and a folder all count as taken, so starting from 4, the name
    // claimed is page.bak7.
    QTest::newRow("file, link and folder")
        << QStringList{"page.bak4", "link:page.bak5", "dir:page.bak6"} << qint64(4) << "page.bak7";
}

void TestFileIo::newFileUnderFreeName()
{
    QFETCH(QStringList, taken);
    QFETCH(qint64, first);
    QFETCH(QString, claimed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &entry : taken) {
        if (entry.startsWith("dir:"))
            QVERIFY(QDir(dir.path()).mkdir(entry.mid(4)));
        else if (entry.startsWith("link:"))
            QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath(entry.mid(5))));
        else
            QVERIFY(WriteFileBytes(dir.filePath(entry), "someone else's"));
    }
    FileIdentity attributes;
    // 0100640 holds the regular-file type bits plus permissions 0640, and only the permissions are
    // checked afterwards.
    attributes.mode = 0100640;
    attributes.ownerId = uint(::geteuid());
    attributes.groupId = uint(::getegid());

    QString name;
    const FileResult result = WriteNewFileUnderFreeName(dir.path(), BackupNaming("page"), first,
                                                        kOld, attributes, -1, &name);

    QVERIFY2(result.ok(), qPrintable(Reason(result)));
    QCOMPARE(name, claimed);
    QCOMPARE(ReadFileBytes(dir.filePath(claimed)), kOld);
    QCOMPARE(Mode(dir.filePath(claimed)), mode_t(0640));
    // Exactly one name is added, and each plain file that stood there keeps its bytes.
    QCOMPARE(Names(dir.path()).size(), taken.size() + 1);
    for (const QString &entry : taken) {
        if (!entry.contains(':'))
            QCOMPARE(ReadFileBytes(dir.filePath(entry)), QByteArray("someone else's"));
    }
}

void TestFileIo::newFileUnderFreeNameOnAFullDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString name;
    FileResult result;
    {
        // The disk takes 5 bytes before it fails, less than the 24 bytes of `kOld`, so the write
        // cannot finish.
        const FullDisk disk(5);
        result = WriteNewFileUnderFreeName(dir.path(), BackupNaming("page"), 0, kOld,
                                           FileIdentity{}, -1, &name);
    }
    QCOMPARE(Reason(result), qt_error_string(ENOSPC));
    // On failure no name is reported, and the folder is left empty.
    QVERIFY(name.isEmpty());
    QCOMPARE(Names(dir.path()), QStringList());
}

void TestFileIo::readRegularFileOpensNothingElse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("device, through a link") << "device";
}

void TestFileIo::readRegularFileOpensNothingElse()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("index.html");
    if (kind == "pipe")
        QCOMPARE(::mkfifo(Native(path).constData(), 0644), 0);
    else if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir("index.html"));
    else
        QVERIFY(QFile::link("/dev/zero", path));

    QByteArray bytes;
    FileIdentity identity;
    // A pipe opened for reading would wait here for a writer that never comes.
    const FileResult result = ReadRegularFile(path, &bytes, &identity);

    QCOMPARE(result.error(), FileResult::kNotRegularFile);
    // The output buffer must stay empty when the file is refused.
    QVERIFY(bytes.isEmpty());
}

// Recovery is expected to remove the part left by a killed save, and to keep the kept file and the
// look-alike name.
void TestFileIo::recoveryRemovesOnlyWhatHoldsNoOnlyCopy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteFileBytes(dir.filePath("photos.rss"), kNew));
    // A part of a killed save, and another program's feed that a save could not put back.
    QVERIFY(WriteFileBytes(dir.filePath(".photos.rss.lumivu-part-k3j9"), "half a fe"));
    QVERIFY(WriteFileBytes(dir.filePath(".photos.rss.lumivu-kept-x8q2"), "another's feed"));
    // Names that only look like ours are not ours.
    QVERIFY(WriteFileBytes(dir.filePath(".photos.rss.lumivu-part-Notes.txt"), "user's notes"));

    QVERIFY(RecoverLeftovers(dir.path()).lost.isEmpty());

    // Only the part file is gone; the kept feed and the user's notes stay, with their bytes.
    QCOMPARE(Names(dir.path()), (QStringList{".photos.rss.lumivu-kept-x8q2",
                                             ".photos.rss.lumivu-part-Notes.txt", "photos.rss"}));
    QCOMPARE(ReadFileBytes(dir.filePath(".photos.rss.lumivu-kept-x8q2")),
             QByteArray("another's feed"));
}

QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_file_io.moc"
