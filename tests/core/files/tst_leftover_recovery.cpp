#include "core/files/leftover_name.h"
#include "core/files/leftover_recovery.h"
#include "core/files/sha256.h"
#include "core/files/system_calls.h"
#include "core/files/work_folders.h"
#include "core/files/write_mark.h"
#include "core/page_enabler.h"
#include "core/photo_feed.h"
#include "support/acl.h"
#include "support/as_user.h"
#include "support/file_bytes.h"
#include "support/other_program.h"
#include "support/system_call_faults.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace lumivu;

namespace
{

const QByteArray kPage = "<html>\r\n<head>\r\n<title>Photos</title>\r\n</head>\r\n<body>\r\n"
                         "<p>Our trip</p>\r\n</body>\r\n</html>\r\n";
const QByteArray kFeed = "<rss>the owner's feed</rss>\n";
const QByteArray kOldFeed = "<rss>the owner's old feed</rss>\n";
const QByteArray kNotes = "the owner's notes\n";
const QByteArray kSecret = "the owner's secret\n";
const QByteArray kOpenPage = "the owner's page elsewhere\n";
const QByteArray kTheirs = "the stranger's text\n";
const QByteArray kIntruder = "the intruder's text\n";

// The owner of the album is a user of its own, not root, whom no permission lets pass; the
// stranger shares a group with them.
constexpr uid_t kOwner = 4242;
constexpr gid_t kSharedGroup = 4300;
const TestUser kOwnerUser{kOwner, kOwner, {kSharedGroup}};
const TestUser kStrangerUser{kNobody, kNobody, {kSharedGroup}};

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

quint64 Inode(const QString &path)
{
    struct stat st;
    return ::stat(Native(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// What a name is, link not followed: its owner, inode, links and bytes, or where it points.
QByteArray Describe(const QString &path)
{
    struct stat st;
    if (::lstat(Native(path).constData(), &st) != 0)
        return "<none>";
    const QByteArray who = " owner " + QByteArray::number(st.st_uid) + " inode " +
                           QByteArray::number(quint64(st.st_ino)) + " links " +
                           QByteArray::number(quint64(st.st_nlink));
    if (S_ISLNK(st.st_mode))
        return "link" + who + " to " + QFile::symLinkTarget(path).toUtf8();
    return "file" + who + ": " + ReadFileBytes(path);
}

QMap<QString, QByteArray> Snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        entries.insert(name, Describe(dir.filePath(name)));
    return entries;
}

QStringList Names(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A new file with the mode given, whatever the umask; false when it cannot be made.
bool Create(const QString &path, const QByteArray &bytes, mode_t mode = 0644)
{
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() &&
                         ::fchmod(fd, mode) == 0;
    return ::close(fd) == 0 && written;
}

// The text of a mark that names copyName beside `file`, holds the proof of `copyBytes`, and says
// the file is being written with the page made from them.
QByteArray MarkText(const QString &file, const QByteArray &copyName, const QByteArray &copyBytes)
{
    InPlaceMark mark;
    struct stat st;
    if (::stat(Native(file).constData(), &st) == 0) {
        mark.fileDevice = st.st_dev;
        mark.fileInode = st.st_ino;
    }
    mark.copy = copyName;
    mark.copySize = copyBytes.size();
    mark.copySha256 = Sha256Of(copyBytes);
    mark.newText = DigestBlocks(RewritePageText(copyBytes), copyBytes.size());
    return mark.text();
}

// A folder every user of the test may work in, or not, as it is made.
enum class SharedFolder {
    Sticky, // root's, mode 1777: anyone makes files, only their owner renames or removes them
    Group,  // a group's, mode 2775: the group's members make, rename and remove any file
    Closed  // the owner's, open to all (0777) while the stranger plants, closed (0755) after
};

// root/shared as the kind of folder given, and root/outside, the owner's own, which others may
// pass through but not list. Empty on failure.
QString MakeFolders(const QString &root, SharedFolder kind)
{
    const QByteArray shared = Native(root + "/shared");
    const QByteArray outside = Native(root + "/outside");
    const bool sticky = kind == SharedFolder::Sticky;
    const bool closed = kind == SharedFolder::Closed;
    if (::chmod(Native(root).constData(), 0755) != 0 || ::mkdir(shared.constData(), 0700) != 0 ||
        ::chown(shared.constData(), closed ? kOwner : 0,
                closed   ? kOwner
                : sticky ? 0
                         : kSharedGroup) != 0 ||
        ::chmod(shared.constData(), closed   ? 0777
                                    : sticky ? 01777
                                             : 02775) != 0 ||
        ::mkdir(outside.constData(), 0711) != 0 ||
        ::chown(outside.constData(), kOwner, kOwner) != 0)
        return {};
    return QFile::decodeName(shared);
}

// What a stranger leaves in the shared folder, under the names of a killed run.
enum class Plant {
    MarkNamingOutside,
    MarkNamingTheirs,
    MarkNamingNothing,
    Part,
    Copy,
    SwapKept,
    SwapDropped,
    AsideKept,
    AsideDropped,
    HardLinkOutside,
    Symlink,
};

// Run as the stranger.
bool PlantAsStranger(Plant plant, const QString &shared, const QString &outside)
{
    const QString at = shared + '/';
    switch (plant) {
    case Plant::MarkNamingOutside:
        // As an older version wrote it: a path, anywhere.
        return Create(at + ".index.html.lumivu-mark", Native(outside + "/secret"));
    case Plant::MarkNamingTheirs:
        // Every proof in place, but for whose mark and copy they are.
        return Create(at + ".notes.txt.lumivu-copy-s7r4", kTheirs) &&
               Create(at + ".notes.txt.lumivu-mark",
                      MarkText(at + "notes.txt", ".notes.txt.lumivu-copy-s7r4", kTheirs));
    case Plant::MarkNamingNothing:
        return Create(at + ".photos.rss.lumivu-mark",
                      MarkText(at + "photos.rss", ".photos.rss.lumivu-copy-gone", kTheirs));
    case Plant::Part:
        return Create(at + ".index.html.lumivu-part-s7r4", kTheirs);
    case Plant::Copy:
        return Create(at + ".index.html.lumivu-copy-s7r4", kTheirs);
    case Plant::SwapKept:
        return Create(at + ".index.html.lumivu-swapb12345-s7r4", kTheirs);
    case Plant::SwapDropped:
        return Create(at + ".index.html.lumivu-swapd12345-s7r4", kTheirs);
    case Plant::AsideKept:
        return Create(at + ".photos.rss.lumivu-asideb-s7r4", kTheirs, 0666);
    case Plant::AsideDropped:
        return Create(at + ".index.html.lumivu-asided-s7r4", kTheirs);
    case Plant::HardLinkOutside:
        // The owner's file elsewhere is writable by all, so the stranger may link it.
        return ::link(Native(outside + "/open.html").constData(),
                      Native(at + ".gone.html.lumivu-asided-s7r4").constData()) == 0;
    case Plant::Symlink:
        return ::symlink(Native(outside + "/secret").constData(),
                         Native(at + ".photos.rss.lumivu-asideb-s7r4").constData()) == 0;
    }
    return false;
}

// The acts of recovery on a file it has checked.
enum class Act { RenameBack, MakeBackup, Remove, PutBackBeforeOpen, PutBackBeforeWrite };
// What takes a leftover's name between the check and the act.
enum class Intruder { Symlink, File };

// What a mark and its copy are like when the next run finds them.
enum class MarkCase {
    CopyMatches,
    CopyChangedSameSize,
    CopyGone,
    CopyIsALink,
    FileReplaced,
    FileGone,
    TextOfAnOlderVersion,
    MarkHasASecondName,
    MarkOfAnotherUser,
    MarkOfTheFolderOwner,
    MarkOfTheFolderOwnerNamingRootsFile,
};

// A page name of `length` bytes; long ones share their first 167 bytes and more.
QString LongName(int length)
{
    return QStringLiteral("summer-album-").repeated(20).left(length - 5) + ".html";
}

// How a hidden file of root's, in root's folder, is left open to another user's writes.
enum class OpenTo {
    NoOne,         // mode 0600
    Group,         // mode 0660
    AclEntry,      // an ACL entry that lets kOtherWriter write (which the mode's group bits show)
    AclEntryUnseen // the same, on a file system whose mode shows the group no write bit
};
constexpr uid_t kOtherWriter = 4243;

// The hidden files of a write in place of index.html that a kill cut short.
const QString kMarkName = ".index.html.lumivu-mark-r1";
const QString kCopyName = ".index.html.lumivu-copy-r1";
const QString kPartName = ".index.html.lumivu-part-r1";

// Describe, with every attribute a run could change besides: the mode, the group, when the bytes
// and when the file itself last changed (a rename, a chmod, an ACL set), and the access ACL.
QByteArray DescribeWhole(const QString &path)
{
    struct stat st;
    if (::lstat(Native(path).constData(), &st) != 0)
        return "<none>";
    QByteArray acl(1024, '\0');
    const ssize_t aclSize = ::lgetxattr(Native(path).constData(), "system.posix_acl_access",
                                        acl.data(), size_t(acl.size()));
    acl.truncate(std::max<ssize_t>(aclSize, 0));
    const auto time = [](const struct timespec &at) {
        return QByteArray::number(qint64(at.tv_sec)) + '.' + QByteArray::number(qint64(at.tv_nsec));
    };
    return Describe(path) + " mode " + QByteArray::number(st.st_mode & 07777, 8) + " group " +
           QByteArray::number(st.st_gid) + " modified " + time(st.st_mtim) + " changed " +
           time(st.st_ctim) + " acl " + acl.toHex();
}

// A file system whose mode shows the group no write bit, whatever the file's ACL lets it do.
system_calls_testing::SystemCalls g_beforeUnseen;

int StatxGroupWriteUnseen(int folder, const char *name, int flags, unsigned mask, struct statx *st)
{
    const int result = g_beforeUnseen.statx(folder, name, flags, mask, st);
    if (result == 0)
        st->stx_mode &= ~S_IWGRP;
    return result;
}
int FstatGroupWriteUnseen(int fd, struct stat *st)
{
    const int result = g_beforeUnseen.fstat(fd, st);
    if (result == 0)
        st->st_mode &= ~S_IWGRP;
    return result;
}
int FstatAtGroupWriteUnseen(int folder, const char *name, struct stat *st, int flags)
{
    const int result = g_beforeUnseen.fstatat(folder, name, st, flags);
    if (result == 0)
        st->st_mode &= ~S_IWGRP;
    return result;
}

} // namespace

class TestLeftoverRecovery : public QObject
{
    Q_OBJECT

private slots:
    void markText_data();
    void markText();
    void markProof_data();
    void markProof();
    void actsOnlyOnWhatNoOtherUserCouldWrite_data();
    void actsOnlyOnWhatNoOtherUserCouldWrite();
    void strangersLeftoversAreNeverTouched_data();
    void strangersLeftoversAreNeverTouched();
    void plantedMarksNeverBlockAWriteInPlace_data();
    void plantedMarksNeverBlockAWriteInPlace();
    void ownersLeftoversOutliveAnotherUsersRun_data();
    void ownersLeftoversOutliveAnotherUsersRun();
    void actsOnlyOnTheFileItChecked_data();
    void actsOnlyOnTheFileItChecked();
    void writtenInPlaceThroughALinkKilledAtEveryStep();
    void aWalkRefusesAPageThatCannotBePutBack();
    void longNamesKilledAtEveryStep_data();
    void longNamesKilledAtEveryStep();
    void longNamesWhoseFileIsGone_data();
    void longNamesWhoseFileIsGone();
};

void TestLeftoverRecovery::markText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");

    const QByteArray sha(64, 'a');
    const QByteArray good =
        "lumivu-mark 1\ncopy index.html.bak0\nfile 2049 131\nsize 0\nsha256 " + sha + "\n";
    QTest::newRow("as written") << good << true;
    QTest::newRow("a copy name with spaces")
        << QByteArray(good).replace("index.html.bak0", "my page.html.bak0") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("a path, as an older version wrote it") << QByteArray("/tmp/x/.copy") << false;
    QTest::newRow("no last line feed") << good.chopped(1) << false;
    QTest::newRow("another version") << QByteArray(good).replace("mark 1", "mark 2") << false;
    QTest::newRow("copy is a path")
        << QByteArray(good).replace("copy index", "copy ../index") << false;
    QTest::newRow("copy is the folder above")
        << QByteArray(good).replace("index.html.bak0", "..") << false;
    QTest::newRow("copy is empty") << QByteArray(good).replace("index.html.bak0", "") << false;
    QTest::newRow("a line more") << good + "copy x\n" << false;
    QTest::newRow("lines out of order")
        << QByteArray(good).replace("file 2049 131\nsize 0", "size 0\nfile 2049 131") << false;
    QTest::newRow("number with a leading zero")
        << QByteArray(good).replace("size 0", "size 00") << false;
    QTest::newRow("number with a sign") << QByteArray(good).replace("size 0", "size -1") << false;
    QTest::newRow("number beyond 64 bits")
        << QByteArray(good).replace("131", "18446744073709551616") << false;
    QTest::newRow("size beyond a file's")
        << QByteArray(good).replace("size 0", "size 9223372036854775808") << false;
    QTest::newRow("one number for the file")
        << QByteArray(good).replace("file 2049 131", "file 2049") << false;
    QTest::newRow("upper-case digest")
        << QByteArray(good).replace(sha, QByteArray(64, 'A')) << false;
    QTest::newRow("short digest") << QByteArray(good).replace(sha, QByteArray(62, 'a')) << false;
    QTest::newRow("two spaces") << QByteArray(good).replace("size 0", "size  0") << false;

    // Version 2 adds the new text's size, one digest for each of its 4 KiB blocks, the last one
    // perhaps shorter, and, the new text being the longer, its bytes in the block where the old
    // text (of 0 bytes here) ends.
    const QByteArray block(64, 'b');
    const QByteArray edge = "edge " + QByteArray(2 * 4096, 'e') + "\n";
    const QByteArray good2 = QByteArray(good).replace("mark 1", "mark 2") + "new 5000\nblocks " +
                             block + QByteArray(64, 'c') + "\n" + edge;
    QTest::newRow("version 2, as written") << good2 << true;
    QTest::newRow("version 2, new text of whole blocks")
        << QByteArray(good2).replace("new 5000", "new 8192") << true;
    QTest::newRow("version 2, empty new text")
        << QByteArray(good).replace("mark 1", "mark 2") + "new 0\nblocks \nedge \n"
        << true;
    QTest::newRow("version 2, an edge a byte short")
        << QByteArray(good2).replace(edge, edge.mid(2)) << false;
    QTest::newRow("version 2, no edge") << QByteArray(good2).replace(edge, "") << false;
    QTest::newRow("version 2, a block's digest missing")
        << QByteArray(good2).replace(block, "") << false;
    QTest::newRow("version 2, upper-case block digest")
        << QByteArray(good2).replace(block, QByteArray(64, 'B')) << false;
    QTest::newRow("version 2, new size one byte past its digests")
        << QByteArray(good2).replace("new 5000", "new 8193") << false;
    QTest::newRow("version 2, new size a block short of its digests")
        << QByteArray(good2).replace("new 5000", "new 4096") << false;
    QTest::newRow("version 1 with the new text")
        << QByteArray(good2).replace("mark 2", "mark 1") << false;
    QTest::newRow("version 2, blocks before new")
        << QByteArray(good2).replace("new 5000\nblocks " + block + QByteArray(64, 'c'),
                                     "blocks " + block + QByteArray(64, 'c') + "\nnew 5000")
        << false;
}

void TestLeftoverRecovery::markText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);

    const std::optional<InPlaceMark> mark = InPlaceMark::parse(text);
    QCOMPARE(mark.has_value(), valid);
    // What is read back is written as it was read.
    if (valid)
        QCOMPARE(mark->text(), text);
}

void TestLeftoverRecovery::markProof_data()
{
    QTest::addColumn<MarkCase>("markCase");
    QTest::addColumn<bool>("lost");       // said to be a write that could not be put back
    QTest::addColumn<QByteArray>("page"); // what index.html holds after
    QTest::addColumn<bool>("markStays");

    const QByteArray torn = RewritePageText(kPage);
    QTest::newRow("copy matches: put back") << MarkCase::CopyMatches << false << kPage << false;
    QTest::newRow("copy changed since, same size")
        << MarkCase::CopyChangedSameSize << true << torn << true;
    QTest::newRow("copy gone") << MarkCase::CopyGone << true << torn << true;
    QTest::newRow("copy is a link to the same bytes")
        << MarkCase::CopyIsALink << true << torn << true;
    QTest::newRow("another file under the name now: nothing to put back")
        << MarkCase::FileReplaced << false << QByteArray("a new page") << false;
    QTest::newRow("the file gone: nothing to put back")
        << MarkCase::FileGone << false << QByteArray("<unreadable>") << false;
    QTest::newRow("text of an older version")
        << MarkCase::TextOfAnOlderVersion << true << torn << true;
    QTest::newRow("mark with a second name: not ours")
        << MarkCase::MarkHasASecondName << false << torn << true;
    QTest::newRow("mark of another user: not ours")
        << MarkCase::MarkOfAnotherUser << false << torn << true;
    QTest::newRow("mark of the folder's owner, for root's run")
        << MarkCase::MarkOfTheFolderOwner << false << kPage << false;
    QTest::newRow("mark of the folder's owner naming root's file: not root's")
        << MarkCase::MarkOfTheFolderOwnerNamingRootsFile << false << torn << true;
}

void TestLeftoverRecovery::markProof()
{
    QFETCH(MarkCase, markCase);
    QFETCH(bool, lost);
    QFETCH(QByteArray, page);
    QFETCH(bool, markStays);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("index.html");
    const QString mark = dir.filePath(".index.html.lumivu-mark");
    const QString copy = dir.filePath("index.html.bak0");
    const QByteArray torn = RewritePageText(kPage);
    QVERIFY(Create(file, torn));
    QVERIFY(Create(copy, kPage));
    QVERIFY(Create(mark, MarkText(file, "index.html.bak0", kPage), 0600));
    switch (markCase) {
    case MarkCase::CopyMatches:
        break;
    case MarkCase::CopyChangedSameSize:
        QVERIFY(WriteFileBytes(copy, QByteArray(kPage).replace("Our", "Its")));
        break;
    case MarkCase::CopyGone:
        QVERIFY(QFile::remove(copy));
        break;
    case MarkCase::CopyIsALink:
        QVERIFY(QFile::rename(copy, dir.filePath("elsewhere")));
        QCOMPARE(::symlink("elsewhere", Native(copy).constData()), 0);
        break;
    case MarkCase::FileReplaced:
        // Made while the old file lives, so that it cannot take the old file's inode.
        QVERIFY(Create(dir.filePath("new.html"), "a new page"));
        QCOMPARE(::rename(Native(dir.filePath("new.html")).constData(), Native(file).constData()),
                 0);
        break;
    case MarkCase::FileGone:
        QVERIFY(QFile::remove(file));
        break;
    case MarkCase::TextOfAnOlderVersion:
        QVERIFY(QFile::remove(mark));
        QVERIFY(Create(mark, Native(copy), 0600));
        break;
    case MarkCase::MarkHasASecondName:
        QCOMPARE(::link(Native(mark).constData(), Native(dir.filePath("mark-too")).constData()), 0);
        break;
    case MarkCase::MarkOfAnotherUser:
        // In a folder others can write: anyone could have made it.
        QCOMPARE(::chmod(Native(dir.path()).constData(), 01777), 0);
        QCOMPARE(::chown(Native(mark).constData(), kNobody, kNobody), 0);
        break;
    case MarkCase::MarkOfTheFolderOwner:
        // Root's run takes the folder owner's files for its own: the owner's run made them, or
        // root's gave them the owner of the page they stand for.
        QCOMPARE(::chown(Native(dir.path()).constData(), kNobody, kNobody), 0);
        QCOMPARE(::chown(Native(mark).constData(), kNobody, kNobody), 0);
        QCOMPARE(::chown(Native(file).constData(), kNobody, kNobody), 0);
        break;
    case MarkCase::MarkOfTheFolderOwnerNamingRootsFile:
        // Such a mark never has root write into a file that is not that user's, nor is it
        // root's to remove.
        QCOMPARE(::chown(Native(dir.path()).constData(), kNobody, kNobody), 0);
        QCOMPARE(::chown(Native(mark).constData(), kNobody, kNobody), 0);
        break;
    }
    const QByteArray markBefore = Describe(mark);
    const QByteArray copyBefore = Describe(copy);

    const QList<QByteArray> notPutBack = RecoverLeftovers(dir.path()).lost;

    QCOMPARE(notPutBack, lost ? QList<QByteArray>{"index.html"} : QList<QByteArray>{});
    QCOMPARE(ReadFileBytes(file), page);
    QCOMPARE(Describe(mark), markStays ? markBefore : QByteArray("<none>"));
    // A backup is the user's, whatever became of the write: it is never removed.
    QCOMPARE(Describe(copy), copyBefore);
    // Nothing else is left behind.
    for (const QString &name : Names(dir.path()))
        QVERIFY2(!name.contains(".lumivu-") || name == ".index.html.lumivu-mark", qPrintable(name));
}

void TestLeftoverRecovery::actsOnlyOnWhatNoOtherUserCouldWrite_data()
{
    QTest::addColumn<OpenTo>("openTo");
    QTest::addColumn<QStringList>("open"); // the hidden files left open to others' writes
    QTest::addColumn<bool>("putBack");     // the page put back from its copy
    QTest::addColumn<bool>("lost");        // said to be a write that could not be put back
    QTest::addColumn<QStringList>("gone"); // the hidden files removed

    const QString &mark = kMarkName;
    const QString &copy = kCopyName;
    const QString &part = kPartName;
    const QStringList all{mark, copy, part};
    QTest::newRow("none open to others: the page put back, every hidden file removed")
        << OpenTo::NoOne << QStringList() << true << false << all;
    QTest::newRow("all with a group write bit")
        << OpenTo::Group << all << false << false << QStringList();
    QTest::newRow("all with an ACL entry for another user")
        << OpenTo::AclEntry << all << false << false << QStringList();
    QTest::newRow("all with an ACL entry for another user, the mode showing no group write")
        << OpenTo::AclEntryUnseen << all << false << false << QStringList();
    // One file open to others is left; what is proved ours is acted on as ever.
    QTest::newRow("the part alone with a group write bit")
        << OpenTo::Group << QStringList{part} << true << false << QStringList{mark, copy};
    QTest::newRow("the copy alone with a group write bit: nothing to put back from")
        << OpenTo::Group << QStringList{copy} << false << true << QStringList{part};
    QTest::newRow("the copy alone with an ACL entry, the mode showing no group write")
        << OpenTo::AclEntryUnseen << QStringList{copy} << false << true << QStringList{part};
}

// A mark, the copy it names and a part, all root's in root's folder, beside a page torn by a
// write in place that the mark would put back: another user who may write one of them could have
// written what it says or holds, so it is never acted on.
void TestLeftoverRecovery::actsOnlyOnWhatNoOtherUserCouldWrite()
{
    QFETCH(OpenTo, openTo);
    QFETCH(QStringList, open);
    QFETCH(bool, putBack);
    QFETCH(bool, lost);
    QFETCH(QStringList, gone);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    const QByteArray torn = RewritePageText(kPage);
    QVERIFY(Create(page, torn));
    const auto modeOf = [&](const QString &name) {
        return open.contains(name) && openTo == OpenTo::Group ? 0660 : 0600;
    };
    QVERIFY(Create(dir.filePath(kCopyName), kPage, modeOf(kCopyName)));
    QVERIFY(Create(dir.filePath(kPartName), torn.left(100), modeOf(kPartName)));
    QVERIFY(Create(dir.filePath(kMarkName), MarkText(page, Native(kCopyName), kPage),
                   modeOf(kMarkName)));
    if (openTo == OpenTo::AclEntry || openTo == OpenTo::AclEntryUnseen) {
        const QByteArray acl = AclGivingUserReadWrite(kOtherWriter);
        for (const QString &name : open) {
            if (::setxattr(Native(dir.filePath(name)).constData(), "system.posix_acl_access",
                           acl.constData(), size_t(acl.size()), 0) != 0)
                QSKIP("the test folder's file system takes no ACL");
        }
    }
    QMap<QString, QByteArray> before;
    for (const QString &name : Names(dir.path()))
        before.insert(name, DescribeWhole(dir.filePath(name)));

    Recovered recovered;
    if (openTo == OpenTo::AclEntryUnseen) {
        system_calls_testing::SystemCalls calls = system_calls_testing::SetSystemCalls({});
        g_beforeUnseen = calls;
        calls.statx = &StatxGroupWriteUnseen;
        calls.fstat = &FstatGroupWriteUnseen;
        calls.fstatat = &FstatAtGroupWriteUnseen;
        system_calls_testing::SetSystemCalls(calls);
        const auto restore =
            qScopeGuard([] { system_calls_testing::SetSystemCalls(g_beforeUnseen); });
        recovered = RecoverLeftovers(dir.path());
    } else {
        recovered = RecoverLeftovers(dir.path());
    }

    QCOMPARE(recovered.putBack, putBack ? QList<QByteArray>{"index.html"} : QList<QByteArray>{});
    QCOMPARE(recovered.lost, lost ? QList<QByteArray>{"index.html"} : QList<QByteArray>{});
    QVERIFY(recovered.editsKept.empty());
    if (putBack)
        QCOMPARE(ReadFileBytes(page), kPage);
    // Whatever is not removed or put back is as it was, to the byte and to the attribute.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (gone.contains(it.key()))
            QVERIFY2(!QFileInfo::exists(dir.filePath(it.key())), qPrintable(it.key()));
        else if (!putBack || it.key() != "index.html")
            QCOMPARE(DescribeWhole(dir.filePath(it.key())), it.value());
    }
    QStringList left = before.keys();
    for (const QString &name : gone)
        left.removeOne(name);
    QCOMPARE(Names(dir.path()), left);
}

void TestLeftoverRecovery::strangersLeftoversAreNeverTouched_data()
{
    QTest::addColumn<SharedFolder>("kind");
    QTest::addColumn<Plant>("plant");

    const std::pair<const char *, Plant> plants[] = {
        {"a mark naming a file outside the folder", Plant::MarkNamingOutside},
        {"a mark naming a file of the stranger's", Plant::MarkNamingTheirs},
        {"a mark naming nothing", Plant::MarkNamingNothing},
        {"a part", Plant::Part},
        {"a copy", Plant::Copy},
        {"a swap to keep", Plant::SwapKept},
        {"a swap to drop", Plant::SwapDropped},
        {"an aside to keep", Plant::AsideKept},
        {"an aside to drop", Plant::AsideDropped},
        {"a hard link to a file outside", Plant::HardLinkOutside},
        {"a symlink", Plant::Symlink},
    };
    for (const auto &[name, plant] : plants) {
        QTest::addRow("sticky folder, %s", name) << SharedFolder::Sticky << plant;
        QTest::addRow("group folder, %s", name) << SharedFolder::Group << plant;
        // The stranger's files stay the stranger's, whoever may make names there now.
        QTest::addRow("folder closed since, %s", name) << SharedFolder::Closed << plant;
    }
}

void TestLeftoverRecovery::plantedMarksNeverBlockAWriteInPlace_data()
{
    QTest::addColumn<SharedFolder>("kind");
    QTest::addColumn<bool>("hardLink"); // the owner's own file under the mark's name, or junk
    QTest::newRow("sticky folder, junk under the marks' names") << SharedFolder::Sticky << false;
    QTest::newRow("group folder, junk under the marks' names") << SharedFolder::Group << false;
    // Only where the group may write the owner's files may a member link them.
    QTest::newRow("group folder, the owner's files linked under the marks' names")
        << SharedFolder::Group << true;
}

// A page and a feed with a second name are written in place, behind a mark of their own; what a
// stranger put under the name an earlier version gave every mark is neither taken for one nor in
// the way.
void TestLeftoverRecovery::plantedMarksNeverBlockAWriteInPlace()
{
    QFETCH(SharedFolder, kind);
    QFETCH(bool, hardLink);
    if (!CanSwitchUsers())
        QSKIP("Only root can take on the owner and the stranger.");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString shared = MakeFolders(root.path(), kind);
    QVERIFY(!shared.isEmpty());
    const QString page = shared + "/index.html";
    const QString feed = shared + "/photos.rss";
    // Writable by the group, so that a member may link them.
    QCOMPARE(RunAsUser(kOwnerUser,
                       [&] {
                           return Create(page, kPage, 0664) && Create(feed, kOldFeed, 0664) &&
                                          ::link(Native(page).constData(),
                                                 Native(shared + "/album.html").constData()) == 0 &&
                                          ::link(Native(feed).constData(),
                                                 Native(shared + "/feed.rss").constData()) == 0
                                      ? 0
                                      : 1;
                       }),
             0);
    const QStringList marks{".index.html.lumivu-mark", ".photos.rss.lumivu-mark"};
    QCOMPARE(RunAsUser(kStrangerUser,
                       [&] {
                           for (const QString &mark : marks) {
                               const QString file = mark.startsWith(".index") ? page : feed;
                               const bool made =
                                   hardLink ? ::link(Native(file).constData(),
                                                     Native(shared + '/' + mark).constData()) == 0
                                            : Create(shared + '/' + mark, kTheirs);
                               if (!made)
                                   return 1;
                           }
                           return 0;
                       }),
             0);

    const int failed = RunAsUser(kOwnerUser, [&] {
        const Outcome enabled = EnablePage(page).outcome;
        const Outcome saved = SavePhotoFeed(feed, kFeed);
        return (enabled.ok() ? 0 : 1) | (saved.ok() ? 0 : 2);
    });
    QCOMPARE(failed, 0);
    // Written in place: the second names show the new text too.
    QCOMPARE(ReadFileBytes(page), RewritePageText(kPage));
    QCOMPARE(ReadFileBytes(shared + "/album.html"), RewritePageText(kPage));
    QCOMPARE(ReadFileBytes(shared + "/index.html.bak0"), kPage);
    QCOMPARE(ReadFileBytes(feed), kFeed);
    QCOMPARE(ReadFileBytes(shared + "/feed.rss"), kFeed);
    // The stranger's names stay; junk stays as it was.
    for (const QString &mark : marks) {
        QVERIFY2(QFileInfo::exists(shared + '/' + mark), qPrintable(mark));
        if (!hardLink)
            QCOMPARE(ReadFileBytes(shared + '/' + mark), kTheirs);
    }
    QStringList expected{".index.html.lumivu-mark",
                         ".photos.rss.lumivu-mark",
                         "album.html",
                         "feed.rss",
                         "index.html",
                         "index.html.bak0",
                         "photos.rss"};
    QCOMPARE(Names(shared), expected);
}

void TestLeftoverRecovery::strangersLeftoversAreNeverTouched()
{
    QFETCH(SharedFolder, kind);
    QFETCH(Plant, plant);
    if (!CanSwitchUsers())
        QSKIP("Only root can take on the owner and the stranger.");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString shared = MakeFolders(root.path(), kind);
    QVERIFY(!shared.isEmpty());
    const QString outside = root.filePath("outside");

    // The owner's page and notes in the shared folder, and their files elsewhere: one private,
    // one that anyone may write.
    QCOMPARE(RunAsUser(kOwnerUser,
                       [&] {
                           return Create(outside + "/secret", kSecret, 0600) &&
                                          Create(outside + "/open.html", kOpenPage, 0666) &&
                                          Create(shared + "/index.html", kPage) &&
                                          Create(shared + "/notes.txt", kNotes)
                                      ? 0
                                      : 1;
                       }),
             0);
    QCOMPARE(
        RunAsUser(kStrangerUser, [&] { return PlantAsStranger(plant, shared, outside) ? 0 : 1; }),
        0);
    if (kind == SharedFolder::Closed)
        QCOMPARE(::chmod(Native(shared).constData(), 0755), 0);
    const QMap<QString, QByteArray> outsideBefore = Snapshot(outside);
    QMap<QString, QByteArray> planted = Snapshot(shared);
    planted.remove("index.html");
    planted.remove("notes.txt");
    QVERIFY(!planted.isEmpty());

    // The owner's run: the page enabled, the feed saved; a bit for each that was not.
    const int failed = RunAsUser(kOwnerUser, [&] {
        const Outcome page = EnablePage(shared + "/index.html").outcome;
        const Outcome feed = SavePhotoFeed(shared + "/photos.rss", kFeed);
        return (page.ok() ? 0 : 1) | (feed.ok() ? 0 : 2);
    });
    QCOMPARE(failed, 0);

    // The page enabled, its one backup the original to the byte; the feed the owner's; the notes
    // as they were.
    QCOMPARE(ReadFileBytes(shared + "/index.html"), RewritePageText(kPage));
    QCOMPARE(ReadFileBytes(shared + "/index.html.bak0"), kPage);
    QCOMPARE(ReadFileBytes(shared + "/photos.rss"), kFeed);
    QCOMPARE(QFileInfo(shared + "/photos.rss").ownerId(), kOwner);
    QCOMPARE(ReadFileBytes(shared + "/notes.txt"), kNotes);
    // Every file the stranger left as it was, under its name, and nothing else but the owner's.
    for (auto it = planted.cbegin(); it != planted.cend(); ++it)
        QCOMPARE(Describe(shared + '/' + it.key()), it.value());
    QStringList expected = planted.keys();
    expected << "index.html"
             << "index.html.bak0"
             << "notes.txt"
             << "photos.rss";
    expected.sort();
    QCOMPARE(Names(shared), expected);
    QCOMPARE(Snapshot(outside), outsideBefore);
}

void TestLeftoverRecovery::ownersLeftoversOutliveAnotherUsersRun_data()
{
    QTest::addColumn<SharedFolder>("kind");
    QTest::newRow("sticky folder") << SharedFolder::Sticky;
    QTest::newRow("group folder") << SharedFolder::Group;
}

void TestLeftoverRecovery::ownersLeftoversOutliveAnotherUsersRun()
{
    QFETCH(SharedFolder, kind);
    if (!CanSwitchUsers())
        QSKIP("Only root can take on the owner and the other user.");
    int kills = 0;
    bool markLeft = false;
    for (int nth = 1;; ++nth) {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString shared = MakeFolders(root.path(), kind);
        QVERIFY(!shared.isEmpty());
        const QString feed = shared + "/photos.rss";
        const QString where = QStringLiteral("killed before call %1").arg(nth);

        // The owner's feed has a second name, so it is written in place; the save is killed
        // before the nth call. 0: killed, 1: the save ran to its end.
        const int killed = RunAsUser(kOwnerUser, [&] {
            if (!Create(feed, kOldFeed) ||
                ::link(Native(feed).constData(), Native(shared + "/album.rss").constData()) != 0)
                return 2;
            return RunKilledBeforeCall(nth, [&] { SavePhotoFeed(feed, kFeed); }).empty() ? 1 : 0;
        });
        QVERIFY2(killed == 0 || killed == 1, qPrintable(where));
        if (killed == 1)
            break;
        ++kills;
        markLeft =
            markLeft ||
            !Names(shared).filter(QRegularExpression("^\\.photos\\.rss\\.lumivu-mark-")).isEmpty();

        // Another user enables a page of their own in the same folder...
        QVERIFY2(RunAsUser(kStrangerUser,
                           [&] {
                               return Create(shared + "/theirs.html", kPage) &&
                                              EnablePage(shared + "/theirs.html").outcome.ok()
                                          ? 0
                                          : 1;
                           }) == 0,
                 qPrintable(where));
        // ...and the owner's next save ends as usual.
        QVERIFY2(RunAsUser(kOwnerUser, [&] { return SavePhotoFeed(feed, kFeed).ok() ? 0 : 1; }) ==
                     0,
                 qPrintable(where));

        QVERIFY2(ReadFileBytes(feed) == kFeed, qPrintable(where));
        QVERIFY2(QFileInfo(feed).ownerId() == kOwner, qPrintable(where));
        QVERIFY2(Describe(shared + "/album.rss") == Describe(feed), qPrintable(where));
        QVERIFY2(ReadFileBytes(shared + "/theirs.html") == RewritePageText(kPage),
                 qPrintable(where));
        QVERIFY2(Names(shared) ==
                     (QStringList{"album.rss", "photos.rss", "theirs.html", "theirs.html.bak0"}),
                 qPrintable(where + ": " + Names(shared).join(", ")));
    }
    // The write in place was reached, and killed with its mark made.
    QVERIFY(kills >= 10);
    QVERIFY(markLeft);
}

void TestLeftoverRecovery::actsOnlyOnTheFileItChecked_data()
{
    QTest::addColumn<Act>("act");
    QTest::addColumn<Intruder>("intruder");

    const std::pair<const char *, Act> acts[] = {
        {"rename back", Act::RenameBack},
        {"make a backup", Act::MakeBackup},
        {"remove", Act::Remove},
        {"put back, before the file is opened", Act::PutBackBeforeOpen},
        {"put back, before it is written", Act::PutBackBeforeWrite},
    };
    for (const auto &[name, act] : acts) {
        QTest::addRow("%s, a symlink swapped in", name) << act << Intruder::Symlink;
        QTest::addRow("%s, a file swapped in", name) << act << Intruder::File;
    }
}

void TestLeftoverRecovery::actsOnlyOnTheFileItChecked()
{
    QFETCH(Act, act);
    QFETCH(Intruder, intruder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("album");
    QVERIFY(QDir().mkdir(folder));
    const QString target = dir.filePath("target.html");
    QVERIFY(Create(target, kSecret));
    const QString page = folder + "/index.html";

    // The leftover, and the name swapped and the call it is swapped before.
    QByteArray swapped;
    std::string_view call = "renameat2";
    switch (act) {
    case Act::RenameBack:
        swapped = ".index.html.lumivu-asided-r1";
        QVERIFY(Create(folder + '/' + swapped, kPage));
        break;
    case Act::MakeBackup:
        swapped = ".index.html.lumivu-swapb999-r1";
        QVERIFY(Create(page, RewritePageText(kPage)));
        QVERIFY(Create(folder + '/' + swapped, kPage));
        break;
    case Act::Remove:
        swapped = ".index.html.lumivu-part-r1";
        QVERIFY(Create(folder + '/' + swapped, kPage.left(10)));
        break;
    case Act::PutBackBeforeOpen:
    case Act::PutBackBeforeWrite:
        swapped = "index.html";
        call = act == Act::PutBackBeforeOpen ? "openat" : "write";
        QVERIFY(Create(page, RewritePageText(kPage)));
        QVERIFY(Create(folder + "/index.html.bak0", kPage));
        QVERIFY(Create(folder + "/.index.html.lumivu-mark",
                       MarkText(page, "index.html.bak0", kPage), 0600));
        break;
    }
    const QString swappedPath = folder + '/' + QFile::decodeName(swapped);

    // Right before the act, another user moves the checked file away and puts theirs in its place.
    bool happened = false;
    QByteArray intruderBefore;
    lumivu::system_calls_testing::SetCallObserver(
        [&](const lumivu::system_calls_testing::ObservedCall &made) {
            if (happened || made.name != call ||
                (call != "write" && (made.path == nullptr || swapped != made.path)))
                return;
            happened = true;
            QCOMPARE(::rename(Native(swappedPath).constData(),
                              Native(folder + "/moved-away").constData()),
                     0);
            if (intruder == Intruder::Symlink)
                QCOMPARE(::symlink(Native(target).constData(), Native(swappedPath).constData()), 0);
            else
                QVERIFY(Create(swappedPath, kIntruder));
            intruderBefore = Describe(swappedPath);
        });
    const auto restore = qScopeGuard([] { lumivu::system_calls_testing::SetCallObserver({}); });
    RecoverLeftovers(folder);
    lumivu::system_calls_testing::SetCallObserver({});

    // The intruder stands where it was put, as it was: never renamed to a real name, removed or
    // written; the file it points to is as it was.
    QVERIFY(happened);
    QCOMPARE(Describe(swappedPath), intruderBefore);
    const QByteArray intruderId = intruderBefore.left(intruderBefore.indexOf(" links"));
    for (const QString &name : Names(folder)) {
        if (name != QFile::decodeName(swapped))
            QVERIFY2(!Describe(folder + '/' + name).startsWith(intruderId), qPrintable(name));
    }
    QCOMPARE(ReadFileBytes(target), kSecret);
    if (act != Act::PutBackBeforeOpen && act != Act::PutBackBeforeWrite)
        QVERIFY(!QFileInfo::exists(folder + "/index.html.bak0"));
    // The page written in place was put back all the same, wherever its name went.
    if (act == Act::PutBackBeforeWrite)
        QCOMPARE(ReadFileBytes(folder + "/moved-away"), kPage);
}

void TestLeftoverRecovery::writtenInPlaceThroughALinkKilledAtEveryStep()
{
    // A page that is a link into another folder, to a file with a second name there: the file is
    // written in place, its backup goes beside the link, and a copy the mark names beside the
    // file itself.
    QStringList killedAt;
    for (int nth = 1;; ++nth) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString album = dir.filePath("album");
        const QString pages = dir.filePath("pages");
        QVERIFY(QDir().mkdir(album) && QDir().mkdir(pages));
        const QString file = pages + "/page.html";
        QVERIFY(Create(file, kPage));
        QCOMPARE(::link(Native(file).constData(), Native(pages + "/second.html").constData()), 0);
        const QString page = album + "/index.html";
        QCOMPARE(::symlink("../pages/page.html", Native(page).constData()), 0);

        const std::string call = RunKilledBeforeCall(nth, [&] { EnablePage(page); });
        if (call.empty())
            break;
        killedAt << QString::fromStdString(call);
        const QString where =
            QStringLiteral("killed before call %1 (%2)").arg(nth).arg(call.data());

        // The next run puts the file back whole, or leaves it enabled; nothing hidden stays.
        QVERIFY2(RecoverLeftovers(pages).lost.isEmpty(), qPrintable(where));
        QVERIFY2(RecoverLeftovers(album).lost.isEmpty(), qPrintable(where));
        const QByteArray now = ReadFileBytes(file);
        QVERIFY2(now == kPage || now == RewritePageText(kPage), qPrintable(where));
        QVERIFY2(ReadFileBytes(pages + "/second.html") == now, qPrintable(where));
        QVERIFY2(Names(pages) == (QStringList{"page.html", "second.html"}),
                 qPrintable(where + ": " + Names(pages).join(", ")));
        const QStringList names = Names(album);
        QVERIFY2(names == QStringList{"index.html"} ||
                     names == (QStringList{"index.html", "index.html.bak0"}),
                 qPrintable(where + ": " + names.join(", ")));
        if (names.size() == 2 || now != kPage)
            QVERIFY2(ReadFileBytes(album + "/index.html.bak0") == kPage, qPrintable(where));
    }
    QVERIFY2(killedAt.size() >= 15, qPrintable(killedAt.join(", ")));
}

void TestLeftoverRecovery::aWalkRefusesAPageThatCannotBePutBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A healthy page, and one torn by a killed write in place whose copy is gone.
    const QString healthy = dir.filePath("album.html");
    const QString torn = dir.filePath("index.html");
    const QByteArray tornText = RewritePageText(kPage);
    QVERIFY(Create(healthy, kPage));
    QVERIFY(Create(torn, tornText));
    QVERIFY(Create(dir.filePath(".index.html.lumivu-mark"),
                   MarkText(torn, "index.html.bak0", kPage), 0600));
    RecoveredFolders walk;

    // The healthy page first, then the torn one of the same folder: refused as it would be on
    // its own, and left as it is.
    QCOMPARE(EnablePage(healthy, {}, &walk).outcome.kind, OutcomeKind::Done);
    QCOMPARE(EnablePage(torn, {}, &walk).outcome.kind, OutcomeKind::WriteInterrupted);
    QCOMPARE(ReadFileBytes(healthy), RewritePageText(kPage));
    QCOMPARE(ReadFileBytes(torn), tornText);
    QVERIFY(QFileInfo::exists(dir.filePath(".index.html.lumivu-mark")));
}

void TestLeftoverRecovery::longNamesKilledAtEveryStep_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("mount");
    QTest::addColumn<bool>("secondName"); // written in place, behind a copy and a mark
    QTest::addColumn<int>("leastCalls");

    // 250 bytes leaves room for ".bak0" and ".bak1" in a name's 255.
    for (const int length : {199, 200, 230, 250}) {
        QTest::addRow("%d bytes, exchanged", length) << length << false << false << 10;
        QTest::addRow("%d bytes, moved aside on a mount", length) << length << true << false << 20;
        QTest::addRow("%d bytes, written in place", length) << length << false << true << 15;
    }
}

void TestLeftoverRecovery::longNamesKilledAtEveryStep()
{
    QFETCH(int, length);
    QFETCH(bool, mount);
    QFETCH(bool, secondName);
    QFETCH(int, leastCalls);
    // A mount with neither name exchange nor rename-without-replace nor unnamed files (sshfs and
    // other FUSE or network mounts): the page is moved aside, and a move that must not replace a
    // name is a link and an unlink.
    const FailingCalls faults(mount
                                  ? std::vector<FailingCalls::Rule>{{"renameat2:exchange", EINVAL},
                                                                    {"renameat2:noreplace", EINVAL},
                                                                    {"openat:unnamed", EOPNOTSUPP}}
                                  : std::vector<FailingCalls::Rule>{});
    const QString leaf = LongName(length);
    QStringList killedAt;
    for (int nth = 1;; ++nth) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString page = dir.filePath(leaf);
        QVERIFY(Create(page, kPage));
        if (secondName)
            QCOMPARE(
                ::link(Native(page).constData(), Native(dir.filePath("second.html")).constData()),
                0);

        const std::string call = RunKilledBeforeCall(nth, [&] { EnablePage(page); });
        if (call.empty())
            break;
        killedAt << QString::fromStdString(call);
        const QString where =
            QStringLiteral("killed before call %1 (%2)").arg(nth).arg(call.data());

        // The next run puts right what the kill left before it looks at the page, even a page
        // moved aside under a name that keeps only part of its own: it is enabled from what it
        // held, with that as its backup, and no hidden name stays.
        const QByteArray held = QFileInfo::exists(page) ? ReadFileBytes(page) : kPage;
        QVERIFY2(held == kPage || held == RewritePageText(kPage), qPrintable(where));
        const PageResult next = EnablePage(page);
        QVERIFY2(next.outcome.kind == OutcomeKind::Done,
                 qPrintable(where + ": " + Names(dir.path()).join(", ")));
        // Written in place, a page killed midway is first put back from its copy: it is enabled
        // from the text before, whatever it held.
        const QByteArray from =
            secondName && ReadFileBytes(next.outcome.backupPath) == kPage ? kPage : held;
        QVERIFY2(ReadFileBytes(page) == RewritePageText(from), qPrintable(where));
        QVERIFY2(ReadFileBytes(next.outcome.backupPath) == from, qPrintable(where));
        if (secondName)
            QVERIFY2(ReadFileBytes(dir.filePath("second.html")) == ReadFileBytes(page),
                     qPrintable(where));
        for (const QString &name : Names(dir.path())) {
            if (secondName && name == "second.html")
                continue;
            QVERIFY2(name == leaf || name.startsWith(leaf + ".bak"),
                     qPrintable(where + ": " + name));
            const QByteArray bytes = ReadFileBytes(dir.filePath(name));
            if (name != leaf)
                QVERIFY2(bytes == kPage || bytes == RewritePageText(kPage),
                         qPrintable(where + ": " + name));
        }
    }
    QVERIFY2(killedAt.size() >= leastCalls, qPrintable(killedAt.join(", ")));
}

void TestLeftoverRecovery::longNamesWhoseFileIsGone_data()
{
    using Role = LeftoverName::Role;
    QTest::addColumn<Role>("role");
    QTest::addColumn<bool>("keepOriginal");
    QTest::addColumn<bool>("ownInode"); // a swap name: the new file itself
    QTest::addColumn<bool>("stays");

    QTest::newRow("part") << Role::Part << false << false << false;
    QTest::newRow("copy") << Role::Copy << false << false << false;
    QTest::newRow("drop") << Role::Drop << false << false << false;
    QTest::newRow("mark") << Role::Mark << false << false << false;
    QTest::newRow("swap, the new file") << Role::Swap << true << true << false;
    QTest::newRow("swap, the old file, dropped") << Role::Swap << false << false << false;
    QTest::newRow("swap, the old file, to be a backup") << Role::Swap << true << false << true;
    QTest::newRow("aside, dropped") << Role::Aside << false << false << true;
    QTest::newRow("aside, to be a backup") << Role::Aside << true << false << true;
}

// A hidden name that keeps only part of a long name which no file in the folder has: whatever
// needs the name stays as it is, the rest is removed as for any leftover. A page whose name
// differs only near its end is never taken for it.
void TestLeftoverRecovery::longNamesWhoseFileIsGone()
{
    QFETCH(LeftoverName::Role, role);
    QFETCH(bool, keepOriginal);
    QFETCH(bool, ownInode);
    QFETCH(bool, stays);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString leaf = LongName(250);
    QString neighbour = leaf;
    neighbour[244] = '_';
    QVERIFY(Create(dir.filePath(neighbour), kNotes));
    const QString made = dir.filePath("made");
    QVERIFY(Create(made,
                   role == LeftoverName::Role::Mark
                       ? MarkText(dir.filePath(leaf), "index.html.bak0", kPage)
                       : kPage,
                   0600));
    const QByteArray hidden =
        LeftoverName{Native(leaf), role, keepOriginal, ownInode ? Inode(made) : 1}.make();
    QVERIFY(QFile::rename(made, dir.filePath(QFile::decodeName(hidden))));
    const QMap<QString, QByteArray> before = Snapshot(dir.path());

    QVERIFY(RecoverLeftovers(dir.path()).lost.isEmpty());

    QMap<QString, QByteArray> expected = before;
    if (!stays)
        expected.remove(QFile::decodeName(hidden));
    QCOMPARE(Snapshot(dir.path()), expected);
}

QTEST_GUILESS_MAIN(TestLeftoverRecovery)
#include "tst_leftover_recovery.moc"
