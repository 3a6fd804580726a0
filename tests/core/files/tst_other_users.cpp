#include "core/page_enabler.h"
#include "core/photo_feed.h"
#include "support/as_user.h"
#include "support/file_bytes.h"
#include "support/other_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumivu;

Q_DECLARE_METATYPE(lumivu::OutcomeKind)

namespace
{

// The running user, whose page and feed these are; a user who made a link in a shared folder;
// the owner of the shared group folder and that folder's group, of which both users are members.
constexpr uid_t kUser = 4242;
constexpr uid_t kStranger = 65534;
constexpr uid_t kFolderOwner = 4343;
constexpr gid_t kSharedGroup = 4244;

const QByteArray kPage =
    "<html>\n<head><title>Album</title></head>\n<body>\nPhotos\n</body>\n</html>\n";
const QByteArray kOldFeed = "the user's own file";
const QByteArray kNewFeed = "<rss>the new feed</rss>";

// A shared folder: world-writable and sticky, owned by root, as /tmp is; or writable by its group
// and set-gid, owned by one member of the group.
enum class Shared { Sticky, Group };

enum class Owner { Stranger, User, FolderOwner };

struct Outcomes {
    OutcomeKind page = OutcomeKind::Done;
    int pageError = 0;
    OutcomeKind feed = OutcomeKind::Done;
    int feedError = 0;
};

QByteArray Encode(const Outcomes &outcomes)
{
    return QByteArray::number(int(outcomes.page)) + ' ' + QByteArray::number(outcomes.pageError) +
           ' ' + QByteArray::number(int(outcomes.feed)) + ' ' +
           QByteArray::number(outcomes.feedError);
}

Outcomes Decode(const QByteArray &bytes)
{
    const QList<QByteArray> fields = bytes.split(' ');
    if (fields.size() != 4)
        return {OutcomeKind::kCount, -1, OutcomeKind::kCount, -1};
    return {OutcomeKind(fields[0].toInt()), fields[1].toInt(), OutcomeKind(fields[2].toInt()),
            fields[3].toInt()};
}

// Enables the page and saves the feed as `uid` (a member of the shared group), in a child process.
bool EnableAndSaveAs(uid_t uid, const QString &page, const QString &feed, Outcomes *outcomes)
{
    QByteArray answer;
    const bool ran = RunAsUser(
        TestUser{uid, gid_t(uid), {kSharedGroup}},
        [&] {
            Outcomes done;
            if (!page.isEmpty()) {
                const Outcome enabled = EnablePage(page).outcome;
                done.page = enabled.kind;
                done.pageError = enabled.error;
            }
            if (!feed.isEmpty()) {
                const Outcome saved = SavePhotoFeed(feed, kNewFeed);
                done.feed = saved.kind;
                done.feedError = saved.error;
            }
            return Encode(done);
        },
        &answer);
    *outcomes = Decode(answer);
    return ran;
}

// True when the file (a link itself, not what it points to) has the owner, group and, unless 0,
// mode given.
[[nodiscard]] bool Own(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::lchown(native.constData(), uid, gid) == 0 &&
           (mode == 0 || ::chmod(native.constData(), mode) == 0);
}

mode_t Mode(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

Q_DECLARE_METATYPE(Shared)
Q_DECLARE_METATYPE(Owner)

// What users other than the running one can do to a page or a feed, and what the running user is
// not allowed to do: a link another user planted in a shared folder is not followed, and a file
// or folder this user may not write is left as it is. The running user is switched in a child.
class TestOtherUsers : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("the users are switched in a child, which only an administrator can do");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Open to the users a child becomes.
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    }

    void linksInSharedFolders_data();
    void linksInSharedFolders();
    void readOnlyFilesAreLeftUnchanged_data();
    void readOnlyFilesAreLeftUnchanged();
    void readOnlyFolderTakesNoBackup_data();
    void readOnlyFolderTakesNoBackup();
    void unreadableFeedIsSaid();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    // The user's own folder, with a page and a feed of the user's in it.
    [[nodiscard]] bool makeHome(mode_t pageMode = 0644, mode_t feedMode = 0644)
    {
        return QDir(m_dir->path()).mkdir("home") && Own(path("home"), kUser, kUser, 0755) &&
               WriteFileBytes(path("home/index.html"), kPage) &&
               WriteFileBytes(path("home/photos.rss"), kOldFeed) &&
               Own(path("home/index.html"), kUser, kUser, pageMode) &&
               Own(path("home/photos.rss"), kUser, kUser, feedMode);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOtherUsers::linksInSharedFolders_data()
{
    QTest::addColumn<Shared>("shared");
    QTest::addColumn<Owner>("owner");     // who made the links in the shared folder
    QTest::addColumn<bool>("throughOwn"); // reached through a link the user made there first
    QTest::addColumn<bool>("followed");

    QTest::newRow("sticky, a stranger's") << Shared::Sticky << Owner::Stranger << false << false;
    QTest::newRow("sticky, the user's") << Shared::Sticky << Owner::User << false << true;
    QTest::newRow("sticky, the folder owner's")
        << Shared::Sticky << Owner::FolderOwner << false << true;
    QTest::newRow("group, a stranger's") << Shared::Group << Owner::Stranger << false << false;
    QTest::newRow("group, a stranger's behind the user's")
        << Shared::Group << Owner::Stranger << true << false;
    QTest::newRow("group, the user's") << Shared::Group << Owner::User << false << true;
    QTest::newRow("group, the folder owner's")
        << Shared::Group << Owner::FolderOwner << false << true;
}

void TestOtherUsers::linksInSharedFolders()
{
    QFETCH(Shared, shared);
    QFETCH(Owner, owner);
    QFETCH(bool, throughOwn);
    QFETCH(bool, followed);

    QVERIFY(makeHome());
    if (QTest::currentTestFailed())
        return;
    const QString folder = path("shared");
    QVERIFY(QDir(m_dir->path()).mkdir("shared"));
    const uid_t folderOwner = shared == Shared::Sticky ? 0 : kFolderOwner;
    if (shared == Shared::Sticky)
        QVERIFY(Own(folder, 0, 0, 01777));
    else
        QVERIFY(Own(folder, kFolderOwner, kSharedGroup, 02775));
    const uid_t linkOwner = owner == Owner::Stranger ? kStranger
                            : owner == Owner::User   ? kUser
                                                     : folderOwner;
    for (const QString name : {"index.html", "photos.rss"}) {
        const QString link = folder + "/" + name;
        const QString pointsTo = "../home/" + name;
        if (throughOwn) {
            QVERIFY(QFile::link(pointsTo, link + ".step"));
            QVERIFY(Own(link + ".step", linkOwner, linkOwner, 0));
            QVERIFY(QFile::link(name + ".step", link));
            QVERIFY(Own(link, kUser, kUser, 0));
        } else {
            QVERIFY(QFile::link(pointsTo, link));
            QVERIFY(Own(link, linkOwner, linkOwner, 0));
        }
    }
    if (QTest::currentTestFailed())
        return;
    const QStringList sharedBefore = Entries(folder);

    Outcomes outcomes;
    QVERIFY(EnableAndSaveAs(kUser, folder + "/index.html", folder + "/photos.rss", &outcomes));

    if (followed) {
        QCOMPARE(outcomes.page, OutcomeKind::Done);
        QCOMPARE(outcomes.feed, OutcomeKind::Done);
        QCOMPARE(ReadFileBytes(path("home/index.html")), RewritePageText(kPage));
        QCOMPARE(ReadFileBytes(folder + "/index.html.bak0"), kPage);
        QCOMPARE(ReadFileBytes(path("home/photos.rss")), kNewFeed);
    } else {
        QCOMPARE(outcomes.page, OutcomeKind::UntrustedLink);
        QCOMPARE(outcomes.pageError, outcome_error::kUntrustedLink);
        QCOMPARE(outcomes.feed, OutcomeKind::UntrustedLink);
        QCOMPARE(outcomes.feedError, outcome_error::kUntrustedLink);
        QCOMPARE(ReadFileBytes(path("home/index.html")), kPage);
        QCOMPARE(ReadFileBytes(path("home/photos.rss")), kOldFeed);
        QCOMPARE(Entries(folder), sharedBefore);
        QCOMPARE(Entries(path("home")), (QStringList{"index.html", "photos.rss"}));
    }
}

void TestOtherUsers::readOnlyFilesAreLeftUnchanged_data()
{
    QTest::addColumn<uid_t>("uid");
    QTest::addColumn<OutcomeKind>("kind");
    QTest::addColumn<int>("error");

    QTest::newRow("as their owner") << kUser << OutcomeKind::CannotWrite << EACCES;
    // An administrator may write any file, and does.
    QTest::newRow("as root") << uid_t(0) << OutcomeKind::Done << 0;
}

void TestOtherUsers::readOnlyFilesAreLeftUnchanged()
{
    QFETCH(uid_t, uid);
    QFETCH(OutcomeKind, kind);
    QFETCH(int, error);

    QVERIFY(makeHome(0444, 0444));
    if (QTest::currentTestFailed())
        return;

    Outcomes outcomes;
    QVERIFY(EnableAndSaveAs(uid, path("home/index.html"), path("home/photos.rss"), &outcomes));

    QCOMPARE(outcomes.page, kind);
    QCOMPARE(outcomes.pageError, error);
    QCOMPARE(outcomes.feed, kind);
    QCOMPARE(outcomes.feedError, error);
    const bool written = kind == OutcomeKind::Done;
    QCOMPARE(ReadFileBytes(path("home/index.html")), written ? RewritePageText(kPage) : kPage);
    QCOMPARE(ReadFileBytes(path("home/photos.rss")), written ? kNewFeed : kOldFeed);
    QStringList entries{"index.html", "photos.rss"};
    if (written)
        entries.insert(1, "index.html.bak0");
    QCOMPARE(Entries(path("home")), entries);
    for (const QString &name : entries)
        QCOMPARE(Mode(path("home/" + name)), mode_t(0444));
}

void TestOtherUsers::readOnlyFolderTakesNoBackup_data()
{
    QTest::addColumn<uid_t>("uid");
    QTest::addColumn<OutcomeKind>("kind");
    QTest::addColumn<int>("error");

    // The page itself could be written; its backup has nowhere to go.
    QTest::newRow("as its owner") << kUser << OutcomeKind::NoBackup << EACCES;
    QTest::newRow("as root") << uid_t(0) << OutcomeKind::Done << 0;
}

void TestOtherUsers::readOnlyFolderTakesNoBackup()
{
    QFETCH(uid_t, uid);
    QFETCH(OutcomeKind, kind);
    QFETCH(int, error);

    QVERIFY(makeHome());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(::chmod(QFile::encodeName(path("home")).constData(), 0555), 0);

    Outcomes outcomes;
    QVERIFY(EnableAndSaveAs(uid, path("home/index.html"), QString(), &outcomes));

    QCOMPARE(outcomes.page, kind);
    QCOMPARE(outcomes.pageError, error);
    const bool written = kind == OutcomeKind::Done;
    QCOMPARE(ReadFileBytes(path("home/index.html")), written ? RewritePageText(kPage) : kPage);
    QCOMPARE(Entries(path("home")).contains("index.html.bak0"), written);
}

void TestOtherUsers::unreadableFeedIsSaid()
{
    // A feed its owner may write but not read: what it holds cannot be looked at, and it stays.
    QVERIFY(makeHome(0644, 0200));
    if (QTest::currentTestFailed())
        return;

    Outcomes outcomes;
    QVERIFY(EnableAndSaveAs(kUser, QString(), path("home/photos.rss"), &outcomes));

    QCOMPARE(outcomes.feed, OutcomeKind::CannotRead);
    QCOMPARE(outcomes.feedError, EACCES);
    QCOMPARE(ReadFileBytes(path("home/photos.rss")), kOldFeed);
    QCOMPARE(Entries(path("home")), (QStringList{"index.html", "photos.rss"}));
}

QTEST_GUILESS_MAIN(TestOtherUsers)
#include "tst_other_users.moc"
