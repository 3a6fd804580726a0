/*
 * Checks that every visible name a write gives a file is followed by an fsync of the folder that
 * holds it. A `NameJournal` installs a call observer that records, in call order, each renameat2
 * or linkat to a name not starting with '.' and each fsync of a directory. It then lists the
 * published names that no later sync of their folder follows. The rows cover a new or replaced
 * feed and a page enabled with a backup, through an exchange or with the exchange refused, with
 * the page under two names, and with the page reached through a link into a subfolder.
 */
#include "core/files/file_writer.h"
#include "core/files/system_calls.h"
#include "core/page_enabler.h"
#include "support/file_bytes.h"
#include "support/system_call_faults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace lumivu;

// Every name that a write gives a file (the page's, the feed's, a backup's) is on the disk before
// the write says it is done: each is followed by a sync of its folder. Hidden names are not
// published: a kill leaves them to the next run.
namespace
{

const QByteArray kPage = "<html>\n<head><title>Album</title></head>\n<body>\n<p>Photos</p>\n"
                         "</body>\n</html>\n";

using FolderKey = std::pair<dev_t, ino_t>;

// The names published and the folders synced, in the order of the calls.
class NameJournal
{
public:
    // One observed call: either a name published in a folder or a sync of a folder.
    struct Entry {
        bool published; // false: a folder synced
        // Folders are keyed by device and inode, so syncs made through different descriptors of
        // the same folder still match.
        FolderKey folder;
        QByteArray name;
    };

    // The observer is installed for the journal's lifetime and removed by the destructor. Copying
    // is deleted, so only one object ever removes it.
    NameJournal()
    {
        system_calls_testing::SetCallObserver(
            [this](const system_calls_testing::ObservedCall &call) {
                struct stat st;
                // Only destinations not starting with '.' count as published; hidden names are
                // skipped. If `fstat` of the destination folder fails, the call is not recorded at
                // all.
                if ((call.name == "renameat2" || call.name == "linkat") && call.to != nullptr &&
                    call.to[0] != '.' && ::fstat(call.toFolder, &st) == 0)
                    m_entries.push_back({true, {st.st_dev, st.st_ino}, call.to});
                // An fsync counts only when its descriptor is a directory, so syncs of the files
                // themselves never count as folder syncs.
                if (call.name == "fsync" && ::fstat(call.fd, &st) == 0 && S_ISDIR(st.st_mode))
                    m_entries.push_back({false, {st.st_dev, st.st_ino}, {}});
            });
    }
    ~NameJournal() { system_calls_testing::SetCallObserver({}); }
    NameJournal(const NameJournal &) = delete;
    NameJournal &operator=(const NameJournal &) = delete;

    // The names published that no later sync of their folder follows.
    QStringList unsynced() const
    {
        QStringList names;
        // For each published name, the scan looks only at later entries for a sync of the same
        // folder. Publish bak0 in A, sync B, sync A passes. Sync A, then publish in A, fails,
        // because that sync came too early.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].published)
                continue;
            bool synced = false;
            for (size_t j = i + 1; j < m_entries.size() && !synced; ++j)
                synced = !m_entries[j].published && m_entries[j].folder == m_entries[i].folder;
            if (!synced)
                names << QString::fromUtf8(m_entries[i].name);
        }
        return names;
    }
    // Counting the publications keeps the test from passing when the observer saw nothing.
    int published() const
    {
        int count = 0;
        for (const Entry &entry : m_entries)
            count += entry.published ? 1 : 0;
        return count;
    }

private:
    std::vector<Entry> m_entries;
};

// Each value sets up a different starting folder and leads the writer down a different path.
enum class Write { NewFeed, Feed, Page, PageWithTwoNames, PageThroughALink };

} // namespace

class TestDurableNames : public QObject
{
    Q_OBJECT
private slots:
    void everyNameIsSynced_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<bool>("exchange");
        QTest::newRow("a new feed") << Write::NewFeed << true;
        QTest::newRow("a feed exchanged") << Write::Feed << true;
        // When the exchange is refused, the feed is moved aside instead, which publishes its name
        // through another sequence of calls.
        QTest::newRow("a feed moved aside") << Write::Feed << false;
        QTest::newRow("a page exchanged, its backup named") << Write::Page << true;
        QTest::newRow("a page moved aside, its backup named") << Write::Page << false;
        // A second hard link (album.html) makes the writer rewrite the page in place, so the
        // backup is a separate copy that must get its own name.
        QTest::newRow("a page written in place, its backup copy named")
            << Write::PageWithTwoNames << true;
        // The page lives in pages/ while index.html.bak0 is read beside the link in the outer
        // folder, so names are published in two folders and each needs its own sync.
        QTest::newRow("a page through a link, its backup in another folder")
            << Write::PageThroughALink << true;
    }

    void everyNameIsSynced()
    {
        QFETCH(Write, write);
        QFETCH(bool, exchange);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString feed = dir.filePath("photos.rss");
        const QString page = dir.filePath("index.html");
        switch (write) {
        case Write::NewFeed:
            break;
        case Write::Feed:
            QVERIFY(WriteFileBytes(feed, "the old feed"));
            break;
        case Write::Page:
            QVERIFY(WriteFileBytes(page, kPage));
            break;
        case Write::PageWithTwoNames:
            QVERIFY(WriteFileBytes(page, kPage));
            QCOMPARE(::link(QFile::encodeName(page).constData(),
                            QFile::encodeName(dir.filePath("album.html")).constData()),
                     0);
            break;
        case Write::PageThroughALink:
            QVERIFY(QDir(dir.path()).mkdir("pages"));
            QVERIFY(WriteFileBytes(dir.filePath("pages/index.html"), kPage));
            QVERIFY(QFile::link("pages/index.html", page));
            break;
        }
        // Without an exchange, every renameat2 carrying the exchange flag fails with EINVAL, which
        // forces the move-aside path.
        std::vector<FailingCalls::Rule> mount;
        if (!exchange)
            mount.push_back({"renameat2:exchange", EINVAL});
        // The fault rules and the journal both stay in place until the end of the slot, after the
        // checks have run.
        const FailingCalls fileSystem(mount);
        const NameJournal journal;

        if (write == Write::NewFeed || write == Write::Feed) {
            FoundFile found;
            QVERIFY(FindFile(feed, &found).ok());
            // `FindFile` on a feed that does not exist still has to succeed, because the new-feed
            // row writes a file where there was none.
            QVERIFY(ReplaceFile(found, FileContent::of("the new feed")).status.ok());
            QCOMPARE(ReadFileBytes(feed), QByteArray("the new feed"));
        } else {
            // The page must be enabled fully, and its old bytes must be under bak0, before the
            // journal is judged.
            QCOMPARE(EnablePage(page).outcome.kind, OutcomeKind::Done);
            QCOMPARE(ReadFileBytes(dir.filePath("index.html.bak0")), kPage);
        }
        // At least one name must have been published, so that an empty unsynced list means
        // something.
        QVERIFY(journal.published() > 0);
        QCOMPARE(journal.unsynced(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDurableNames)
#include "tst_durable_names.moc"
