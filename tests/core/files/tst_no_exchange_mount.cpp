#include "core/page_enabler.h"
#include "core/photo_feed.h"
#include "support/file_bytes.h"
#include "support/other_program.h"
#include "support/system_call_faults.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumivu;

// A page on a mount that has neither name exchange nor rename-without-replace nor unnamed files,
// and answers looks at attributes from a cache (sshfs, bindfs and other FUSE or network mounts).
namespace
{

const QByteArray kPage = "<html>\n<head><title>Album</title></head>\n<body>\n<p>Photos</p>\n"
                         "</body>\n</html>\n";
// The same size, so that nothing but the bytes tells.
const QByteArray kEdited = QByteArray(kPage).replace("Photos", "Images");

const std::vector<FailingCalls::Rule> kMount = {
    {"renameat2:exchange", EINVAL},
    {"renameat2:noreplace", EINVAL},
    {"openat:unnamed", EOPNOTSUPP},
};

QString Listing(const QMap<QString, QByteArray> &files)
{
    return QStringList(files.keys()).join(", ");
}

enum class Sweep { EditByRename, Kill, BackToBack };

constexpr uid_t kOwner = 4242;

} // namespace

class TestNoExchangeMount : public QObject
{
    Q_OBJECT
private slots:
    void enablePage_data()
    {
        QTest::addColumn<Sweep>("sweep");
        QTest::addColumn<bool>("anotherUsersPage"); // as root: what is staged is given its owner
        QTest::newRow("an edit by rename before every call") << Sweep::EditByRename << false;
        QTest::newRow("a kill before every call, then the next run") << Sweep::Kill << false;
        QTest::newRow("a kill before every call, another user's page enabled by root")
            << Sweep::Kill << true;
        QTest::newRow("five enables back to back") << Sweep::BackToBack << false;
    }

    void enablePage()
    {
        QFETCH(Sweep, sweep);
        QFETCH(bool, anotherUsersPage);
        if (anotherUsersPage && ::geteuid() != 0)
            QSKIP("needs root, to give the page another owner");
        const FailingCalls mount(kMount);
        if (sweep == Sweep::BackToBack) {
            const StaleAttributes cache;
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString page = dir.filePath("index.html");
            QVERIFY(WriteFileBytes(page, kPage));
            QByteArray text = kPage;
            for (int run = 0; run < 5; ++run) {
                const PageResult result = EnablePage(page);
                QVERIFY2(result.outcome.kind == OutcomeKind::Done,
                         qPrintable(QStringLiteral("run %1: kind %2, error %3")
                                        .arg(run)
                                        .arg(int(result.outcome.kind))
                                        .arg(result.outcome.error)));
                QCOMPARE(ReadFileBytes(result.outcome.backupPath), text);
                text = RewritePageText(text);
                QCOMPARE(ReadFileBytes(page), text);
            }
            QCOMPARE(FilesIn(dir.path()).size(), 6); // the page and its five backups
            return;
        }
        int calls = 0;
        for (int nth = 1;; ++nth) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString page = dir.filePath("index.html");
            QVERIFY(WriteFileBytes(page, kPage));
            // In that user's own album folder, open to their group as a user-private group's
            // folders are.
            if (anotherUsersPage) {
                QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), kOwner, kOwner), 0);
                QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0775), 0);
                QCOMPARE(::chown(QFile::encodeName(page).constData(), kOwner, kOwner), 0);
            }
            const QString where = QStringLiteral("before call %1").arg(nth);
            // What the cache holds lives from one run to the next, not from one folder to another
            // that may reuse its numbers.
            const StaleAttributes cache;
            if (sweep == Sweep::Kill) {
                if (RunKilledBeforeCall(nth, [&] { EnablePage(page); }).empty())
                    break;
                // The next run puts right what the kill left before it looks at the page: the
                // page is never missing, and it is enabled from what it held, with that as its
                // backup.
                const QByteArray held = QFileInfo::exists(page) ? ReadFileBytes(page) : kPage;
                const PageResult next = EnablePage(page);
                QVERIFY2(next.outcome.kind == OutcomeKind::Done,
                         qPrintable(where + ": " + Listing(FilesIn(dir.path()))));
                QVERIFY2(held == kPage || held == RewritePageText(kPage), qPrintable(where));
                QVERIFY2(ReadFileBytes(page) == RewritePageText(held), qPrintable(where));
                QVERIFY2(ReadFileBytes(next.outcome.backupPath) == held, qPrintable(where));
                // No hidden name stays, and every backup holds the page's text from before.
                QMap<QString, QByteArray> files = FilesIn(dir.path());
                files.remove("index.html");
                for (auto it = files.cbegin(); it != files.cend(); ++it) {
                    QVERIFY2(it.key().startsWith("index.html.bak"),
                             qPrintable(where + ": " + it.key()));
                    QVERIFY2(it.value() == kPage || it.value() == RewritePageText(kPage),
                             qPrintable(where + ": " + it.key()));
                }
            } else {
                bool edited = false;
                PageResult result;
                {
                    const BeforeCall editor("", nth, [&] {
                        edited = true;
                        // While the page is moved aside, the editor saves it anew under its name.
                        if (QFileInfo::exists(page)) {
                            EditAsOtherProgram(page, OtherProgramEdit::SaveByRename, kEdited);
                        } else {
                            QVERIFY(WriteFileBytes(dir.filePath("editor.tmp"), kEdited));
                            QVERIFY(QFile::rename(dir.filePath("editor.tmp"), page));
                        }
                    });
                    result = EnablePage(page);
                }
                if (!edited)
                    break;
                // The edit is never lost: it is the page, or the page enabled from it with it as
                // the backup, or it stands where the report says. A page said to be enabled from
                // the text before the edit keeps the edit in view too.
                const QMap<QString, QByteArray> files = FilesIn(dir.path());
                const QByteArray now = ReadFileBytes(page);
                QVERIFY2(files.values().contains(kEdited) || now == RewritePageText(kEdited),
                         qPrintable(where + ": " + Listing(files)));
                if (result.outcome.kind == OutcomeKind::Done) {
                    // Enabled from what it held when read, with that as the backup; or the edit
                    // came after the new page took the name, and is the page.
                    const QByteArray backup = ReadFileBytes(result.outcome.backupPath);
                    QVERIFY2((now == RewritePageText(backup) &&
                              (backup == kPage || backup == kEdited)) ||
                                 (now == kEdited && backup == kPage),
                             qPrintable(where + ": " + now));
                } else {
                    QVERIFY2(result.outcome.kind == OutcomeKind::ChangedMeanwhile,
                             qPrintable(where));
                    QVERIFY2(now == kEdited, qPrintable(where));
                }
            }
            ++calls;
        }
        // Every call of a move aside, at least: stage, check, move, claim, backup.
        QVERIFY2(calls >= 8, qPrintable(QString::number(calls)));
    }

    // The feed the same way: a kill before every call of a save, then the next save, which puts
    // right what the kill left before it looks at the feed, and says it saved.
    void saveFeedAfterAKill()
    {
        const FailingCalls mount(kMount);
        int calls = 0;
        for (int nth = 1;; ++nth) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString feed = dir.filePath("photos.rss");
            QVERIFY(WriteFileBytes(feed, "the old feed"));
            const StaleAttributes cache;
            if (RunKilledBeforeCall(nth, [&] { SavePhotoFeed(feed, "the new feed"); }).empty())
                break;
            const QString where = QStringLiteral("before call %1").arg(nth);
            QVERIFY2(SavePhotoFeed(feed, "the newest feed").ok(),
                     qPrintable(where + ": " + Listing(FilesIn(dir.path()))));
            QCOMPARE(FilesIn(dir.path()),
                     (QMap<QString, QByteArray>{{"photos.rss", "the newest feed"}}));
            ++calls;
        }
        QVERIFY2(calls >= 6, qPrintable(QString::number(calls)));
    }
};

QTEST_GUILESS_MAIN(TestNoExchangeMount)
#include "tst_no_exchange_mount.moc"
