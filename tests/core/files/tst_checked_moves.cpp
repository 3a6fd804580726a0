#include "core/files/checked_moves.h"
#include "core/files/file_primitives.h"
#include "core/files/system_calls.h"
#include "core/page_enabler.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

using namespace lumivu;
using namespace lumivu::file_primitives;

// A file is renamed or removed only while its name holds the very file checked: another file put
// under the name between the check and the act stays where it was put, and nothing else is touched.
namespace
{

const QByteArray kChecked = "the file checked\n";
const QByteArray kIntruder = "the intruder\n";

enum class Act { Move, MoveToFreshName, Remove };
enum class Intruder { Symlink, File };

// While it lives, puts the intruder under `name` right before the first rename of that name.
class SwapBeforeRename
{
public:
    SwapBeforeRename(const QString &folder, std::string name, Intruder intruder)
    {
        system_calls_testing::SetCallObserver(
            [=, this](const system_calls_testing::ObservedCall &call) {
                if (m_done || call.name != "renameat2" || call.path == nullptr ||
                    std::string_view(call.path) != name)
                    return;
                m_done = true;
                const QByteArray path = QFile::encodeName(folder) + '/' + name.c_str();
                ::unlink(path.constData());
                if (intruder == Intruder::Symlink)
                    m_swapped = ::symlink("elsewhere", path.constData()) == 0;
                else
                    m_swapped = WriteFileBytes(QFile::decodeName(path), kIntruder);
            });
    }
    ~SwapBeforeRename() { system_calls_testing::SetCallObserver({}); }
    SwapBeforeRename(const SwapBeforeRename &) = delete;
    SwapBeforeRename &operator=(const SwapBeforeRename &) = delete;

    bool swapped() const { return m_swapped; }

private:
    bool m_done = false;
    bool m_swapped = false;
};

QString Describe(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return "link to " + info.symLinkTarget();
    return info.exists() ? QString::fromUtf8(ReadFileBytes(path)) : QStringLiteral("<none>");
}

} // namespace

class TestCheckedMoves : public QObject
{
    Q_OBJECT
private slots:
    void actsOnlyOnTheFileChecked_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<Intruder>("intruder");
        for (const auto &[act, name] : {std::pair{Act::Move, "a move to a name"},
                                        {Act::MoveToFreshName, "a move to a fresh name"},
                                        {Act::Remove, "a removal"}}) {
            QTest::addRow("%s, a symlink swapped in", name) << act << Intruder::Symlink;
            QTest::addRow("%s, a file swapped in", name) << act << Intruder::File;
        }
    }

    void actsOnlyOnTheFileChecked()
    {
        QFETCH(Act, act);
        QFETCH(Intruder, intruder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString hidden = dir.filePath(".index.html.lumivu-asided-abc");
        QVERIFY(WriteFileBytes(hidden, kChecked));
        Descriptor folder;
        QVERIFY(OpenFolder(QFile::encodeName(dir.path()), &folder).ok());
        // Held open, as every caller holds the file it checked: its number cannot pass to another.
        Descriptor held;
        QVERIFY(OpenRegularAt(folder.get(), ".index.html.lumivu-asided-abc", O_RDONLY, &held).ok());
        FileIdentity checked;
        QVERIFY(FileStat(held.get(), &checked).ok());

        FileResult moved;
        {
            const SwapBeforeRename swap(dir.path(), ".index.html.lumivu-asided-abc", intruder);
            switch (act) {
            case Act::Move:
                moved = MoveChecked(folder.get(), ".index.html.lumivu-asided-abc", folder.get(),
                                    "index.html", checked);
                break;
            case Act::MoveToFreshName:
                moved = MoveChecked(folder.get(), ".index.html.lumivu-asided-abc", folder.get(),
                                    ".index.html.lumivu-kept-xyz", checked, true);
                break;
            case Act::Remove:
                RemoveChecked(folder.get(), ".index.html.lumivu-asided-abc", "index.html", checked);
                break;
            }
            QVERIFY(swap.swapped());
        }
        if (act != Act::Remove)
            QCOMPARE(moved.outcome(), FileOutcome::ChangedMeanwhile);
        // The intruder is back under the name it was put under, and nothing else is there.
        QCOMPARE(Describe(hidden), intruder == Intruder::Symlink
                                       ? QStringLiteral("link to ") + dir.filePath("elsewhere")
                                       : QString::fromUtf8(kIntruder));
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList{".index.html.lumivu-asided-abc"});
    }

    // The writer's own acts: the old page, exchanged out under its swap name, takes its backup
    // name only while that name still holds it.
    void aBackupNameIsOnlyEverTheOldPage()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString page = dir.filePath("index.html");
        const QByteArray kPage = "<html><head></head><body></body></html>\n";
        QVERIFY(WriteFileBytes(page, kPage));
        bool swapped = false;
        PageResult result;
        {
            system_calls_testing::SetCallObserver(
                [&](const system_calls_testing::ObservedCall &call) {
                    if (swapped || call.name != "renameat2" || call.to == nullptr ||
                        std::strncmp(call.to, "index.html.bak", 14) != 0)
                        return;
                    swapped = true;
                    const QByteArray path = QFile::encodeName(dir.path()) + '/' + call.path;
                    ::unlink(path.constData());
                    ::symlink("/etc/passwd", path.constData());
                });
            result = EnablePage(page);
            system_calls_testing::SetCallObserver({});
        }
        QVERIFY(swapped);
        // No backup name holds anything but the old page: the link stays under the hidden name
        // it was put under, pointing where it pointed, and the run says the old text stands there
        // rather than under a backup name.
        QVERIFY(!QFileInfo(dir.filePath("index.html.bak0")).exists() &&
                !QFileInfo(dir.filePath("index.html.bak0")).isSymLink());
        QCOMPARE(ReadFileBytes(page), RewritePageText(kPage));
        QCOMPARE(result.outcome.kind, OutcomeKind::BackupLeftHidden);
        const QFileInfo hidden(result.outcome.backupPath);
        QVERIFY(hidden.fileName().startsWith(".index.html.lumivu-swapb"));
        QCOMPARE(hidden.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QVERIFY(hidden.isSymLink());
        QCOMPARE(hidden.symLinkTarget(), QStringLiteral("/etc/passwd"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({hidden.fileName(), "index.html"}));
    }
};

QTEST_GUILESS_MAIN(TestCheckedMoves)
#include "tst_checked_moves.moc"
