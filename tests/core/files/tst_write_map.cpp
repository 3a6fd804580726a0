#include "core/files/leftover_recovery.h"
#include "core/files/system_calls.h"
#include "core/page_enabler.h"
#include "core/photo_feed.h"
#include "support/file_bytes.h"
#include "support/system_call_faults.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lumivu;

// The map at the head of file_writer.h, line by line: for every "after step N" of every strategy,
// a run killed right there leaves the hidden name the line names, holding what it says, and the
// next run does with it what the line says. A change of the map is a change of this table.
namespace
{

const QByteArray kPage = "<html>\n<head><title>Album</title></head>\n<body>\n<p>Photos</p>\n"
                         "</body>\n</html>\n";
const QByteArray kOldFeed = "<rss>the old feed</rss>\n";
const QByteArray kNewFeed = "<rss>the new feed</rss>\n";

// What the file system lets the writer do, as the faults it is made of.
enum class Place {
    Local,      // exchange
    NoExchange, // the page moved aside
    NoUnnamed,  // new files staged under a hidden name (a FUSE mount)
    SecondName, // the file has a second name: written in place
};

// Where the run is killed: right before the first call that gives a name matching `to`, once a
// call has given a name matching `after` (when there is one), or `offset` calls later; or right
// before the first call named `call`.
struct Kill {
    const char *to = nullptr;
    const char *after = nullptr;
    int offset = 0;
    const char *call = nullptr;
};

// What the next run is, beside what the map says it does.
enum class Rule {
    Ours,     // a run in a folder it holds: the leftover is its own
    Unlocked, // a folder no run can lock: only what lies untouched an hour is touched
    Strangers // the leftover is another user's: never touched
};

// What a name in the folder holds: the old text, the new one, or a mark (write_mark.h).
enum class Text { Old, New, Mark };

// A name, or a pattern of one (when it starts with ^), and what it holds.
struct Entry {
    QString name;
    Text text;
};
using Entries = QList<Entry>;

struct Row {
    const char *line;
    bool feed; // the feed, saved without a backup; else the page, enabled with one
    bool exists;
    Place place;
    Kill kill;
    Entries leftAfterKill; // what the kill leaves, besides the second name of a file in place
    Rule rule;
    Entries afterNextRun;
};

std::vector<FailingCalls::Rule> FaultsOf(Place place)
{
    switch (place) {
    case Place::Local:
    case Place::SecondName:
        return {};
    case Place::NoExchange:
        return {{"renameat2:exchange", EINVAL}};
    case Place::NoUnnamed:
        return {{"openat:unnamed", EOPNOTSUPP}, {"renameat2:exchange", EINVAL}};
    }
    return {};
}

struct Call {
    std::string name;
    std::string to;
};

// The calls one run makes, in order.
std::vector<Call> CallsOf(const std::function<void()> &run)
{
    std::vector<Call> calls;
    system_calls_testing::SetCallObserver([&](const system_calls_testing::ObservedCall &call) {
        calls.push_back({std::string(call.name), call.to != nullptr ? call.to : ""});
    });
    run();
    system_calls_testing::SetCallObserver({});
    return calls;
}

// The number of the call to be killed before, counted from 1; 0 when there is none.
int KillAt(const std::vector<Call> &calls, const Kill &kill)
{
    const auto matches = [](const std::string &to, const char *pattern) {
        return !to.empty() && QRegularExpression(QString::fromLatin1(pattern))
                                  .match(QString::fromStdString(to))
                                  .hasMatch();
    };
    bool afterSeen = kill.after == nullptr;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (kill.call != nullptr) {
            if (calls[i].name == kill.call)
                return int(i) + 1;
            continue;
        }
        if (!afterSeen) {
            afterSeen = matches(calls[i].to, kill.after);
            continue;
        }
        if (matches(calls[i].to, kill.to))
            return i + kill.offset < calls.size() ? int(i + kill.offset) + 1 : 0;
    }
    return 0;
}

QByteArray TextOf(bool feed, Text text)
{
    if (feed)
        return text == Text::Old ? kOldFeed : kNewFeed;
    return text == Text::Old ? kPage : RewritePageText(kPage);
}

// True when the folder holds exactly the entries, each with its text; `why` says what differs.
bool Holds(const QString &folder, bool feed, const Entries &entries, QString *why)
{
    QMap<QString, QByteArray> files = FilesIn(folder);
    for (const Entry &entry : entries) {
        QString found;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const bool pattern = entry.name.startsWith('^');
            if (pattern ? QRegularExpression(entry.name).match(it.key()).hasMatch()
                        : it.key() == entry.name) {
                found = it.key();
                break;
            }
        }
        const QByteArray held = files.value(found);
        const bool right = entry.text == Text::Mark ? held.startsWith("lumivu-mark 2\n")
                                                    : held == TextOf(feed, entry.text);
        if (found.isEmpty() || !right) {
            *why = entry.name + (found.isEmpty() ? " is missing" : " holds " + files.value(found));
            return false;
        }
        files.remove(found);
    }
    *why = QStringList(files.keys()).join(", ") + " left over";
    return files.isEmpty();
}

const QString kPart = "^\\.photos\\.rss\\.lumivu-part-[0-9a-z]+$";

const Row kRows[] = {
    {"NewFile, after 1: the part, which the next run removes",
     true,
     false,
     Place::NoUnnamed,
     {.to = "^photos\\.rss$"},
     {{kPart, Text::New}},
     Rule::Ours,
     {}},
    {"Exchange, after 2: the swap name holds the new file: removed",
     false,
     true,
     Place::Local,
     {.to = "^index\\.html$"},
     {{"index.html", Text::Old}, {"^\\.index\\.html\\.lumivu-swapb[0-9]+-[0-9a-z]+$", Text::New}},
     Rule::Ours,
     {{"index.html", Text::Old}}},
    {"Exchange, after 3 (b): the swap name holds the old file: it becomes the first free backup",
     false,
     true,
     Place::Local,
     {.to = "^index\\.html$", .offset = 1},
     {{"index.html", Text::New}, {"^\\.index\\.html\\.lumivu-swapb[0-9]+-[0-9a-z]+$", Text::Old}},
     Rule::Ours,
     {{"index.html", Text::New}, {"index.html.bak0", Text::Old}}},
    {"Exchange, after 3 (d): the swap name holds the old file: removed",
     true,
     true,
     Place::Local,
     {.to = "^photos\\.rss$", .offset = 1},
     {{"photos.rss", Text::New}, {"^\\.photos\\.rss\\.lumivu-swapd[0-9]+-[0-9a-z]+$", Text::Old}},
     Rule::Ours,
     {{"photos.rss", Text::New}}},
    {"MoveAside, after 2: <leaf> is free and the aside name holds the old file: it goes back",
     false,
     true,
     Place::NoExchange,
     {.to = "^index\\.html$", .after = "^\\.index\\.html\\.lumivu-asideb-"},
     {{"^\\.index\\.html\\.lumivu-asideb-[0-9a-z]+$", Text::Old},
      {"^\\.index\\.html\\.lumivu-swapb[0-9]+-[0-9a-z]+$", Text::New}},
     Rule::Ours,
     {{"index.html", Text::Old}}},
    {"MoveAside, after 3: <leaf> holds the new file: the old one becomes a backup",
     false,
     true,
     Place::NoExchange,
     {.to = "^index\\.html$", .after = "^\\.index\\.html\\.lumivu-asideb-", .offset = 1},
     {{"index.html", Text::New}, {"^\\.index\\.html\\.lumivu-asideb-[0-9a-z]+$", Text::Old}},
     Rule::Ours,
     {{"index.html", Text::New}, {"index.html.bak0", Text::Old}}},
    {"InPlace, after 1: a backup stays",
     false,
     true,
     Place::SecondName,
     {.to = "^index\\.html\\.bak0$", .offset = 1},
     {{"index.html", Text::Old}, {"index.html.bak0", Text::Old}},
     Rule::Ours,
     {{"index.html", Text::Old}, {"index.html.bak0", Text::Old}}},
    {"InPlace, after 1: a hidden copy is removed",
     true,
     true,
     Place::SecondName,
     {.to = "^\\.photos\\.rss\\.lumivu-copy-", .offset = 1},
     {{"photos.rss", Text::Old}, {"^\\.photos\\.rss\\.lumivu-copy-[0-9a-z]+$", Text::Old}},
     Rule::Ours,
     {{"photos.rss", Text::Old}}},
    {"InPlace, after 2: the file is put back from the copy the mark names",
     false,
     true,
     Place::SecondName,
     {.call = "fcntl"},
     {{"index.html", Text::Old},
      {"index.html.bak0", Text::Old},
      {"^\\.index\\.html\\.lumivu-mark-[0-9a-z]+$", Text::Mark}},
     Rule::Ours,
     {{"index.html", Text::Old}, {"index.html.bak0", Text::Old}}},
    {"InPlace, after 3: the file is put back from the copy the mark names",
     false,
     true,
     Place::SecondName,
     {.call = "ftruncate"},
     {{"index.html", Text::New},
      {"index.html.bak0", Text::Old},
      {"^\\.index\\.html\\.lumivu-mark-[0-9a-z]+$", Text::Mark}},
     Rule::Ours,
     {{"index.html", Text::Old}, {"index.html.bak0", Text::Old}}},
    {"A removal, after the rename: the drop name holds the file: removed",
     true,
     true,
     Place::Local,
     {.call = "unlinkat"},
     {{"photos.rss", Text::New}, {"^\\.photos\\.rss\\.lumivu-drop-[0-9a-z]+$", Text::Old}},
     Rule::Ours,
     {{"photos.rss", Text::New}}},
    {"In a folder no run can lock, a leftover of less than an hour stays",
     false,
     true,
     Place::Local,
     {.to = "^index\\.html$"},
     {{"index.html", Text::Old}, {"^\\.index\\.html\\.lumivu-swapb[0-9]+-[0-9a-z]+$", Text::New}},
     Rule::Unlocked,
     {{"index.html", Text::Old}, {"^\\.index\\.html\\.lumivu-swapb[0-9]+-[0-9a-z]+$", Text::New}}},
    {"Another user's file under a hidden name is not the run's: it stays",
     true,
     true,
     Place::Local,
     {.to = "^photos\\.rss$", .offset = 1},
     {{"photos.rss", Text::New}, {"^\\.photos\\.rss\\.lumivu-swapd[0-9]+-[0-9a-z]+$", Text::Old}},
     Rule::Strangers,
     {{"photos.rss", Text::New}, {"^\\.photos\\.rss\\.lumivu-swapd[0-9]+-[0-9a-z]+$", Text::Old}}},
};

} // namespace

Q_DECLARE_METATYPE(const Row *)

class TestWriteMap : public QObject
{
    Q_OBJECT
private slots:
    void aKillAfterEveryStep_data()
    {
        QTest::addColumn<const Row *>("row");
        for (const Row &row : kRows)
            QTest::newRow(row.line) << &row;
    }

    void aKillAfterEveryStep()
    {
        QFETCH(const Row *, row);
        if (row->rule == Rule::Strangers && ::geteuid() != 0)
            QSKIP("needs root, to give a file another owner");
        const FailingCalls faults(FaultsOf(row->place));
        const QString name = row->feed ? "photos.rss" : "index.html";
        const QString second = row->feed ? "other.rss" : "album.html";
        const auto makeFolder = [&](QTemporaryDir &dir) {
            if (!row->exists)
                return true;
            return WriteFileBytes(dir.filePath(name), TextOf(row->feed, Text::Old)) &&
                   (row->place != Place::SecondName ||
                    ::link(QFile::encodeName(dir.filePath(name)).constData(),
                           QFile::encodeName(dir.filePath(second)).constData()) == 0);
        };
        const auto runIn = [&](const QTemporaryDir &dir) {
            const QString path = dir.filePath(name);
            return [path, feed = row->feed] {
                if (feed)
                    SavePhotoFeed(path, kNewFeed);
                else
                    EnablePage(path);
            };
        };

        // Where the step ends, from a run that is not killed.
        QTemporaryDir dry;
        QVERIFY(dry.isValid() && makeFolder(dry));
        const int nth = KillAt(CallsOf(runIn(dry)), row->kill);
        QVERIFY2(nth > 0, "no such call");

        QTemporaryDir dir;
        QVERIFY(dir.isValid() && makeFolder(dir));
        QVERIFY(!RunKilledBeforeCall(nth, runIn(dir)).empty());
        Entries left = row->leftAfterKill;
        if (row->place == Place::SecondName)
            left.append({second, left.front().text});
        QString why;
        QVERIFY2(Holds(dir.path(), row->feed, left, &why), qPrintable("after the kill: " + why));

        if (row->rule == Rule::Strangers) {
            for (const QString &file : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
                if (file.startsWith('.'))
                    QCOMPARE(::chown(QFile::encodeName(dir.filePath(file)).constData(), 4242, 4242),
                             0);
            }
        }
        const Recovered recovered =
            RecoverLeftovers(dir.path(), row->rule == Rule::Unlocked ? 3600 : 0);
        QVERIFY(recovered.lost.isEmpty() && recovered.editsKept.empty());
        Entries after = row->afterNextRun;
        if (row->place == Place::SecondName)
            after.append({second, after.front().text});
        QVERIFY2(Holds(dir.path(), row->feed, after, &why),
                 qPrintable("after the next run: " + why));
    }
};

QTEST_GUILESS_MAIN(TestWriteMap)
#include "tst_write_map.moc"
