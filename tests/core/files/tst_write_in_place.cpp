#include "core/files/file_writer.h"
#include "core/files/leftover_recovery.h"
#include "core/files/system_calls.h"
#include "core/files/work_folders.h"
#include "core/page_enabler.h"
#include "core/photo_feed.h"
#include "support/file_bytes.h"
#include "support/full_disk.h"
#include "support/other_program.h"
#include "support/system_call_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace lumivu;

// A page with a second name is written in place: its own file is written over, after a copy and
// a mark beside it. Another program that saves the page in place meanwhile, or after a kill, never
// loses its text.
namespace
{

const QByteArray kPage = "<html>\n<head><title>Album</title></head>\n<body>\n<p>Photos</p>\n"
                         "</body>\n</html>\n";
// The same size, so that nothing but the bytes tells.
const QByteArray kEdited = QByteArray(kPage).replace("Photos", "Images");

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

QString Listing(const QString &folder)
{
    return QStringList(FilesIn(folder).keys()).join(", ");
}

// index.html in folder, with a second name album.html.
bool MakePageWithTwoNames(const QString &folder)
{
    return WriteFileBytes(folder + "/index.html", kPage) &&
           ::link(Native(folder + "/index.html").constData(),
                  Native(folder + "/album.html").constData()) == 0;
}

enum class Mount { Local, WithoutLeases };

constexpr uid_t kOwner = 4242;

// A file capability as the system stores it (revision 2): CAP_NET_BIND_SERVICE permitted.
QByteArray NetBindCapability()
{
    QByteArray value(20, '\0');
    const quint32 words[5] = {0x02000000, 1u << 10, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        for (int b = 0; b < 4; ++b)
            value[4 * i + b] = char((words[i] >> (8 * b)) & 0xFF);
    }
    return value;
}

QByteArray Capability(const QString &path)
{
    char value[64];
    const ssize_t size =
        ::getxattr(Native(path).constData(), "security.capability", value, sizeof value);
    return size < 0 ? QByteArray() : QByteArray(value, size);
}

// An edit written over the file by another program right before the file's own sync, through the
// system-call table, so that it happens in a killed child process too.
system_calls_testing::SystemCalls g_beforeEdit;
ino_t g_editedFile = 0;
bool g_edited = false;

int FsyncAfterAnEdit(int fd)
{
    struct stat st;
    if (!g_edited && ::fstat(fd, &st) == 0 && st.st_ino == g_editedFile) {
        g_edited = true;
        if (::pwrite(fd, kEdited.constData(), size_t(kEdited.size()), 0) != kEdited.size() ||
            ::ftruncate(fd, kEdited.size()) != 0)
            return -1;
    }
    return g_beforeEdit.fsync(fd);
}

// While it lives, the file at path is written over by another program right before its sync.
class EditBeforeSync
{
public:
    explicit EditBeforeSync(const QString &path)
    {
        struct stat st;
        g_editedFile = ::stat(Native(path).constData(), &st) == 0 ? st.st_ino : 0;
        g_edited = false;
        g_beforeEdit = system_calls_testing::SetSystemCalls({});
        system_calls_testing::SystemCalls calls = g_beforeEdit;
        calls.fsync = &FsyncAfterAnEdit;
        system_calls_testing::SetSystemCalls(calls);
    }
    ~EditBeforeSync() { system_calls_testing::SetSystemCalls(g_beforeEdit); }
    EditBeforeSync(const EditBeforeSync &) = delete;
    EditBeforeSync &operator=(const EditBeforeSync &) = delete;
};

// True when the test folder's file system grants this process a write lease.
bool LeasesAreGranted()
{
    QTemporaryDir dir;
    const QByteArray path = Native(dir.filePath("probe"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool granted =
        ::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    ::close(fd);
    return granted;
}

// What happens to the copy of the text from before.
enum class CopyFate {
    KeptName,    // no backup name can be had: a kept name
    StaysMarked, // no rename at all: it stays hidden with its mark, and the next run moves it
    FoundInView, // a kill after it took a backup name, before its mark went
};

} // namespace

class TestWriteInPlace : public QObject
{
    Q_OBJECT
private slots:
    void anEditIsNeverLost_data();
    void anEditIsNeverLost();
    void anEditAfterAKillIsNeverRevertedByTheNextRun_data();
    void anEditAfterAKillIsNeverRevertedByTheNextRun();
    void capabilitiesStay_data();
    void capabilitiesStay();
    void aKillBetweenPiecesIsPutBack_data();
    void aKillBetweenPiecesIsPutBack();
    void theTextFromBeforeIsNeverLost_data();
    void theTextFromBeforeIsNeverLost();
    void anotherRunsInterruptedWriteIsLeftAlone_data();
    void anotherRunsInterruptedWriteIsLeftAlone();
    void aMarkWhoseNameHoldsAnotherFileKeepsItsCopy();
    void aWalkPutsBackAPageItToreBeforeItsOtherName();
};

void TestWriteInPlace::anEditIsNeverLost_data()
{
    QTest::addColumn<Mount>("mount");
    QTest::newRow("local disk: the lease holds the editor off") << Mount::Local;
    QTest::newRow("a mount without leases (FUSE, network)") << Mount::WithoutLeases;
}

// Another program saves the page in place right before every call of one enable, in turn.
void TestWriteInPlace::anEditIsNeverLost()
{
    QFETCH(Mount, mount);
    if (mount == Mount::Local && !LeasesAreGranted())
        QSKIP("the system grants no leases here (fs.leases-enable, or the test folder's file "
              "system)");
    std::optional<FailingCalls> noLeases;
    if (mount == Mount::WithoutLeases)
        noLeases.emplace(std::initializer_list<FailingCalls::Rule>{{"fcntl:lease", EINVAL}});
    int instants = 0;
    int heldOff = 0;
    int unseen = 0;
    for (int nth = 1;; ++nth) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(MakePageWithTwoNames(dir.path()));
        const QString page = dir.filePath("index.html");
        struct stat st;
        QCOMPARE(::stat(Native(page).constData(), &st), 0);
        // What the cache holds lives from one run to the next, not from one folder to another
        // that may reuse its numbers.
        std::optional<StaleAttributes> cache;
        if (mount == Mount::WithoutLeases)
            cache.emplace();

        // The call the editor saves before, and whether it acts on the page itself: from the last
        // look at the page (right after its lease is asked for) to the read-back, only a lease
        // keeps an edit from being written over unseen.
        std::optional<EditorInAnotherProcess> editor;
        bool onThePage = false;
        std::string lastCall;
        int count = 0;
        lumivu::system_calls_testing::SetCallObserver(
            [&](const lumivu::system_calls_testing::ObservedCall &call) {
                if (++count != nth)
                    return;
                struct stat at;
                onThePage =
                    call.name != "fcntl" && ::fstat(call.fd, &at) == 0 && at.st_ino == st.st_ino;
                lastCall = std::string(call.name);
                editor.emplace(page, kEdited);
            });
        const PageResult result = EnablePage(page);
        lumivu::system_calls_testing::SetCallObserver({});
        if (!editor)
            break;
        editor->wait();
        QVERIFY(!editor->failed());
        ++instants;

        const QString where = QStringLiteral("an edit before call %1").arg(nth);
        const QMap<QString, QByteArray> files = FilesIn(dir.path());
        const QByteArray now = files.value("index.html");
        const QByteArray backup = result.outcome.backupPath.isEmpty()
                                      ? QByteArray()
                                      : ReadFileBytes(result.outcome.backupPath);
        // The second name always shows the page.
        QVERIFY2(files.value("album.html") == now, qPrintable(where));
        if (editor->heldOff()) {
            // Held off by the lease until the page was written: its save came after.
            ++heldOff;
            QVERIFY2(result.outcome.kind == OutcomeKind::Done, qPrintable(where));
            QVERIFY2(now == kEdited && backup == kPage, qPrintable(where));
            continue;
        }
        if (!files.values().contains(kEdited) && now != RewritePageText(kEdited)) {
            // Lost, or written over in part: only ever where no lease could be had, between the
            // last look and the read-back.
            QVERIFY2(mount == Mount::WithoutLeases && onThePage,
                     qPrintable(where + " (" + QString::fromStdString(lastCall) + "), kind " +
                                QString::number(int(result.outcome.kind)) + ": " +
                                Listing(dir.path()) + " now " + now));
            ++unseen;
            continue;
        }
        switch (result.outcome.kind) {
        case OutcomeKind::Done:
            // Enabled from the edit, or the edit came after the write.
            QVERIFY2((now == RewritePageText(kEdited) && backup == kEdited) ||
                         (now == kEdited && backup == kPage),
                     qPrintable(where + ": " + now));
            break;
        case OutcomeKind::ChangedMeanwhile:
        case OutcomeKind::WrittenMeanwhile:
            // Left as the other program saved it, and never said to be enabled.
            QVERIFY2(now == kEdited, qPrintable(where));
            break;
        default:
            QFAIL(qPrintable(where + ": kind " + QString::number(int(result.outcome.kind))));
        }
        // Nothing hidden stays.
        for (const QString &name : files.keys())
            QVERIFY2(!name.contains(".lumivu-"), qPrintable(where + ": " + name));
    }
    qInfo("%d instants, %d held off by a lease, %d unseen", instants, heldOff, unseen);
    QVERIFY(instants >= 15);
    if (mount == Mount::Local)
        QCOMPARE(unseen, 0);
    QCOMPARE(heldOff > 0, mount == Mount::Local);
}

void TestWriteInPlace::anEditAfterAKillIsNeverRevertedByTheNextRun_data()
{
    QTest::addColumn<bool>("anotherUsersPage");
    QTest::addColumn<Mount>("mount");
    QTest::newRow("the user's own page") << false << Mount::Local;
    QTest::newRow("another user's page, enabled by root") << true << Mount::Local;
    QTest::newRow("the user's own page, a mount without leases") << false << Mount::WithoutLeases;
}

// A run killed before every call in turn, then another program's save in place, then the next
// run: the save is never written over, whatever the kill left.
void TestWriteInPlace::anEditAfterAKillIsNeverRevertedByTheNextRun()
{
    QFETCH(bool, anotherUsersPage);
    QFETCH(Mount, mount);
    if (anotherUsersPage && ::geteuid() != 0)
        QSKIP("needs root, to give the page another owner");
    std::optional<FailingCalls> noLeases;
    if (mount == Mount::WithoutLeases)
        noLeases.emplace(std::initializer_list<FailingCalls::Rule>{{"fcntl:lease", EINVAL}});
    int instants = 0;
    int editsLeft = 0;
    int enabledFromEdit = 0;
    for (int nth = 1;; ++nth) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(MakePageWithTwoNames(dir.path()));
        const QString page = dir.filePath("index.html");
        if (anotherUsersPage) {
            // In that user's own album folder, open to their group.
            QCOMPARE(::chown(Native(dir.path()).constData(), kOwner, kOwner), 0);
            QCOMPARE(::chmod(Native(dir.path()).constData(), 0775), 0);
            QCOMPARE(::chown(Native(page).constData(), kOwner, kOwner), 0);
        }
        std::optional<StaleAttributes> cache;
        if (mount == Mount::WithoutLeases)
            cache.emplace();
        if (RunKilledBeforeCall(nth, [&] { EnablePage(page); }).empty())
            break;
        ++instants;
        const QString where = QStringLiteral("killed before call %1").arg(nth);
        EditorInAnotherProcess editor(page, kEdited);
        editor.wait();
        QVERIFY2(!editor.failed() && !editor.heldOff(), qPrintable(where));

        const PageResult next = EnablePage(page);
        const QByteArray now = ReadFileBytes(page);
        const QByteArray backup = next.outcome.backupPath.isEmpty()
                                      ? QByteArray()
                                      : ReadFileBytes(next.outcome.backupPath);
        switch (next.outcome.kind) {
        case OutcomeKind::Done:
            // Enabled from the edit, which is its backup.
            QVERIFY2(now == RewritePageText(kEdited) && backup == kEdited,
                     qPrintable(where + ": " + Listing(dir.path())));
            ++enabledFromEdit;
            break;
        case OutcomeKind::EditedAfterInterruption:
            // Left as the other program saved it; the text from before the killed write in view.
            QVERIFY2(now == kEdited && backup == kPage,
                     qPrintable(where + ": " + Listing(dir.path())));
            QVERIFY2(!QFileInfo(next.outcome.backupPath).fileName().startsWith('.'),
                     qPrintable(where));
            ++editsLeft;
            break;
        default:
            QFAIL(qPrintable(where + ": kind " + QString::number(int(next.outcome.kind)) + ", " +
                             Listing(dir.path())));
        }
        QCOMPARE(ReadFileBytes(dir.filePath("album.html")), now);
    }
    qInfo("%d kill instants, %d edits left as saved, %d enabled from the edit", instants, editsLeft,
          enabledFromEdit);
    QVERIFY2(instants >= 15, qPrintable(QString::number(instants)));
}

void TestWriteInPlace::capabilitiesStay_data()
{
    QTest::addColumn<bool>("feed");
    QTest::newRow("a page with a second name") << false;
    QTest::newRow("a feed with a second name") << true;
}

// Writing a file clears its capabilities; a file written in place has them set again.
void TestWriteInPlace::capabilitiesStay()
{
    QFETCH(bool, feed);
    if (::geteuid() != 0)
        QSKIP("needs root, to set a file capability");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(MakePageWithTwoNames(dir.path()));
    const QString path = dir.filePath("index.html");
    const QByteArray capability = NetBindCapability();
    if (::setxattr(Native(path).constData(), "security.capability", capability.constData(),
                   size_t(capability.size()), 0) != 0)
        QSKIP("the test folder's file system takes no capabilities");

    const Outcome outcome =
        feed ? SavePhotoFeed(path, "<rss>the new feed</rss>\n") : EnablePage(path).outcome;

    QCOMPARE(outcome.kind, OutcomeKind::Done);
    QCOMPARE(ReadFileBytes(path),
             feed ? QByteArray("<rss>the new feed</rss>\n") : RewritePageText(kPage));
    QCOMPARE(Capability(path), capability);
}

void TestWriteInPlace::aKillBetweenPiecesIsPutBack_data()
{
    QTest::addColumn<qint64>("piece");
    // The page rewrite hands on its head and first snippet alone, then pieces of a megabyte.
    QTest::newRow("a first piece of 212 bytes") << qint64(212);
    QTest::newRow("pieces of 5000 bytes") << qint64(5000);
    QTest::newRow("pieces a few bytes over a megabyte") << qint64((1 << 20) + 7);
}

// New content that comes in pieces of any size, written over a file with a second name: a kill
// between two writes leaves a torn file that the next run tells for its own and puts back.
void TestWriteInPlace::aKillBetweenPiecesIsPutBack()
{
    QFETCH(qint64, piece);
    QByteArray oldText;
    QByteArray newText;
    for (int line = 0; oldText.size() < (3 << 20) / 2; ++line)
        oldText += "old line " + QByteArray::number(line) + '\n';
    for (int line = 0; newText.size() < (5 << 20) / 2; ++line)
        newText += "the new line " + QByteArray::number(line) + '\n';
    const FileContent content(newText.size(), [&](const FileContent::Sink &sink) {
        for (qint64 at = 0; at < newText.size(); at += piece) {
            if (FileResult put =
                    sink(newText.constData() + at, std::min<qint64>(piece, newText.size() - at));
                !put.ok())
                return put;
        }
        return FileResult{};
    });
    const auto write = [&](const QString &path) {
        FoundFile found;
        if (FindFile(path, &found).ok())
            ReplaceFile(found, content);
    };
    const auto makeFile = [&](const QTemporaryDir &dir) {
        const QString path = dir.filePath("photos.rss");
        return WriteFileBytes(path, oldText) &&
               ::link(Native(path).constData(), Native(dir.filePath("other.rss")).constData()) == 0;
    };
    int writes = 0;
    // The first writes, where a piece's rest waits for the next, and one further on.
    for (const int nth : {1, 2, 3, 4, 100}) {
        // Where the nth write on the file itself comes among every call, from a run not killed.
        QTemporaryDir dry;
        QVERIFY(dry.isValid() && makeFile(dry));
        struct stat st;
        QCOMPARE(::stat(Native(dry.filePath("photos.rss")).constData(), &st), 0);
        int fileWrites = 0;
        const int at = FirstCallWhere([&] { write(dry.filePath("photos.rss")); },
                                      [&](const system_calls_testing::ObservedCall &call) {
                                          struct stat on;
                                          return call.name == "write" &&
                                                 ::fstat(call.fd, &on) == 0 &&
                                                 on.st_ino == st.st_ino && ++fileWrites == nth;
                                      });
        if (at == 0)
            break;
        QTemporaryDir dir;
        QVERIFY(dir.isValid() && makeFile(dir));
        const QString path = dir.filePath("photos.rss");
        QVERIFY(!RunKilledBeforeCall(at, [&] { write(path); }).empty());
        ++writes;
        const QString where = QStringLiteral("killed before write %1 on the file").arg(nth);

        const Recovered recovered = RecoverLeftovers(dir.path());
        QVERIFY2(recovered.lost.isEmpty() && recovered.editsKept.empty(), qPrintable(where));
        QVERIFY2(ReadFileBytes(path) == oldText, qPrintable(where));
        QVERIFY2(ReadFileBytes(dir.filePath("other.rss")) == oldText, qPrintable(where));
        QCOMPARE(FilesIn(dir.path()).size(), 2);
    }
    QVERIFY2(writes >= 2, qPrintable(QString::number(writes)));
}

void TestWriteInPlace::theTextFromBeforeIsNeverLost_data()
{
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<CopyFate>("fate");
    QTest::newRow("a name too long for a backup: a kept name")
        << QString(248, 'f') + ".rss" << CopyFate::KeptName;
    QTest::newRow("no rename at all: the copy stays with its mark")
        << "photos.rss" << CopyFate::StaysMarked;
    QTest::newRow("killed once the copy took a backup name: the next run finds it")
        << "photos.rss" << CopyFate::FoundInView;
}

// A file with a second name is written in place where no lease can be had, and another program
// writes it right before its sync: its text stays, and the text from before is never lost,
// wherever its copy can or cannot go.
void TestWriteInPlace::theTextFromBeforeIsNeverLost()
{
    QFETCH(QString, leaf);
    QFETCH(CopyFate, fate);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(leaf);
    QVERIFY(WriteFileBytes(path, kPage));
    QCOMPARE(::link(Native(path).constData(), Native(dir.filePath("other")).constData()), 0);
    const QByteArray newText = RewritePageText(kPage);
    const auto write = [&] {
        FoundFile found;
        return FindFile(path, &found).ok() ? OutcomeOf(ReplaceFile(found, FileContent::of(newText)))
                                           : Outcome();
    };
    const auto holdsTheOldText = [&] { return FilesIn(dir.path()).values().contains(kPage); };

    Outcome outcome;
    {
        const FailingCalls noLease{{"fcntl:lease", EINVAL},
                                   {fate == CopyFate::StaysMarked ? "renameat2" : "-", EIO}};
        if (fate == CopyFate::FoundInView) {
            // Killed right after the copy takes its backup name.
            int at = 0;
            {
                QTemporaryDir dry;
                QVERIFY(dry.isValid());
                const QString dryPath = dry.filePath(leaf);
                QVERIFY(WriteFileBytes(dryPath, kPage));
                QCOMPARE(
                    ::link(Native(dryPath).constData(), Native(dry.filePath("other")).constData()),
                    0);
                const EditBeforeSync dryEditor(dryPath);
                bool named = false;
                at = FirstCallWhere(
                    [&] {
                        FoundFile found;
                        if (FindFile(dryPath, &found).ok())
                            ReplaceFile(found, FileContent::of(newText));
                    },
                    [&](const system_calls_testing::ObservedCall &call) {
                        if (named)
                            return true;
                        named = call.to != nullptr && QByteArray(call.to) == "photos.rss.bak0";
                        return false;
                    });
            }
            QVERIFY(at > 0);
            const EditBeforeSync editor(path);
            QVERIFY(!RunKilledBeforeCall(at, [&] { write(); }).empty());
        } else {
            const EditBeforeSync editor(path);
            outcome = write();
        }
    }
    // The other program's text stays, and is never said to be enabled.
    QCOMPARE(ReadFileBytes(path), kEdited);
    QVERIFY(holdsTheOldText());
    if (fate != CopyFate::FoundInView) {
        QCOMPARE(outcome.kind, OutcomeKind::WrittenMeanwhile);
        QCOMPARE(ReadFileBytes(outcome.backupPath), kPage);
        const QString kept = QFileInfo(outcome.backupPath).fileName();
        QVERIFY2(fate == CopyFate::KeptName ? kept.contains(".lumivu-kept-")
                                            : kept.contains(".lumivu-copy-"),
                 qPrintable(kept));
    }

    // The next run: the text from before in view, under a name no run removes.
    const Recovered recovered = RecoverLeftovers(dir.path());
    QVERIFY(recovered.lost.isEmpty());
    QVERIFY(holdsTheOldText());
    QCOMPARE(ReadFileBytes(path), kEdited);
    for (const QString &name : FilesIn(dir.path()).keys())
        QVERIFY2(!name.contains(".lumivu-mark") && !name.contains(".lumivu-copy"),
                 qPrintable(name));
    // And the run after: nothing more is done with it.
    RecoverLeftovers(dir.path());
    QVERIFY(holdsTheOldText());
}

void TestWriteInPlace::anotherRunsInterruptedWriteIsLeftAlone_data()
{
    QTest::addColumn<bool>("rootsRun");
    QTest::newRow("root's run killed, then the page's owner's") << true;
    QTest::newRow("a run killed in a folder without locks, then another within the hour") << false;
}

// A run killed while it wrote a page in place leaves a mark the next run cannot act on: the page
// is left alone and said so, never enabled from its torn text.
void TestWriteInPlace::anotherRunsInterruptedWriteIsLeftAlone()
{
    QFETCH(bool, rootsRun);
    if (::geteuid() != 0)
        QSKIP("needs root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(MakePageWithTwoNames(dir.path()));
    const QString page = dir.filePath("index.html");
    if (rootsRun) {
        QCOMPARE(::chown(Native(dir.path()).constData(), kOwner, kOwner), 0);
        QCOMPARE(::chmod(Native(dir.path()).constData(), 0755), 0);
        QCOMPARE(::chown(Native(page).constData(), kOwner, kOwner), 0);
    }
    PageResult next;
    {
        const FailingCalls locks{{rootsRun ? "-" : "flock", ENOLCK}};
        // Killed right before the page is written.
        QTemporaryDir dry;
        QVERIFY(dry.isValid());
        QVERIFY(MakePageWithTwoNames(dry.path()));
        const int at = FirstCallWhere(
            [&] { EnablePage(dry.filePath("index.html")); },
            [](const system_calls_testing::ObservedCall &call) { return call.name == "fcntl"; });
        QVERIFY(at > 0);
        QVERIFY(!RunKilledBeforeCall(at, [&] { EnablePage(page); }).empty());
        const QMap<QString, QByteArray> before = FilesIn(dir.path());
        if (rootsRun) {
            const AsOtherUser owner(kOwner);
            QVERIFY(owner.ok());
            next = EnablePage(page);
        } else {
            next = EnablePage(page);
        }
        QCOMPARE(FilesIn(dir.path()), before);
    }
    QCOMPARE(next.outcome.kind, OutcomeKind::InterruptedByAnotherRun);
}

// A run killed while it wrote a feed in place, then another program's save by rename over the
// feed's name: the file the mark names lives on under its other name, and the copy of the text
// from before is kept in view, never dropped with the mark.
void TestWriteInPlace::aMarkWhoseNameHoldsAnotherFileKeepsItsCopy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString feed = dir.filePath("photos.rss");
    QVERIFY(WriteFileBytes(feed, kPage));
    QCOMPARE(::link(Native(feed).constData(), Native(dir.filePath("other.rss")).constData()), 0);
    // Killed right before the feed is written: its mark and its hidden copy stand beside it.
    QTemporaryDir dry;
    QVERIFY(dry.isValid());
    const QString dryFeed = dry.filePath("photos.rss");
    QVERIFY(WriteFileBytes(dryFeed, kPage));
    QCOMPARE(::link(Native(dryFeed).constData(), Native(dry.filePath("other.rss")).constData()), 0);
    const int at = FirstCallWhere(
        [&] { SavePhotoFeed(dryFeed, kEdited); },
        [](const system_calls_testing::ObservedCall &call) { return call.name == "fcntl"; });
    QVERIFY(at > 0);
    QVERIFY(!RunKilledBeforeCall(at, [&] { SavePhotoFeed(feed, kEdited); }).empty());
    QVERIFY(WriteFileBytes(dir.filePath("saved.tmp"), "another program's feed"));
    QCOMPARE(::rename(Native(dir.filePath("saved.tmp")).constData(), Native(feed).constData()), 0);

    const Recovered recovered = RecoverLeftovers(dir.path());

    QVERIFY(recovered.lost.isEmpty());
    QCOMPARE(recovered.editsKept.size(), 1);
    QCOMPARE(ReadFileBytes(recovered.editsKept.front().second), kPage);
    QCOMPARE(ReadFileBytes(feed), QByteArray("another program's feed"));
    QCOMPARE(ReadFileBytes(dir.filePath("other.rss")), kPage);
    for (const QString &name : FilesIn(dir.path()).keys())
        QVERIFY2(!name.startsWith('.'), qPrintable(name));
}

// A walk writes a page in place and the disk fails, so that the torn page cannot be put back; the
// same page listed again under its other name is put back first, never enabled from its torn text.
void TestWriteInPlace::aWalkPutsBackAPageItToreBeforeItsOtherName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray page = "<html>\n<head><title>Album</title></head>\n<body>\n";
    while (page.size() < 3 * 4096)
        page += "<p>Photo " + QByteArray::number(page.size()) + "</p>\n";
    page += "</body>\n</html>\n";
    const QString index = dir.filePath("index.html");
    const QString album = dir.filePath("album.html");
    QVERIFY(WriteFileBytes(index, page));
    QCOMPARE(::link(Native(index).constData(), Native(album).constData()), 0);
    RecoveredFolders walk;

    PageResult first;
    {
        // Once the copy and the mark are made, the disk takes one block more and fails for good.
        std::optional<FullDisk> disk;
        const BeforeCall failing("fallocate", 1, [&] { disk.emplace(4096, false, EIO); });
        first = EnablePage(index, {}, &walk);
    }
    QCOMPARE(first.outcome.kind, OutcomeKind::Damaged);
    QVERIFY(ReadFileBytes(album) != page);

    const PageResult second = EnablePage(album, {}, &walk);

    QCOMPARE(second.outcome.kind, OutcomeKind::Done);
    QCOMPARE(ReadFileBytes(second.outcome.backupPath), page);
    QCOMPARE(ReadFileBytes(album), RewritePageText(page));
    QCOMPARE(ReadFileBytes(index), RewritePageText(page));
}

QTEST_GUILESS_MAIN(TestWriteInPlace)
#include "tst_write_in_place.moc"
