#include "core/folder_lock.h"
#include "core/lock_holder.h"
#include "support/file_bytes.h"
#include "support/other_copy.h"
#include "support/other_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

using namespace lumivu;

class TestFolderLock : public QObject
{
    Q_OBJECT
private slots:
    void keepsOtherCopiesOutUntilReleased();
    void waitsWithEventsRunningAndHoldsNothingMeanwhile();
    void neverWaitsForItself();
    void doesNotWaitWhileHoldingAnother();
    void aMissingFolderIsAnError();
    void aWaitHasAnEnd();
    void tellsWhoHoldsTheFolder_data();
    void tellsWhoHoldsTheFolder();
};

namespace
{
enum class Holder { Nobody, OtherProgram, OtherCopy, ThisProcess };
} // namespace
Q_DECLARE_METATYPE(Holder)

void TestFolderLock::keepsOtherCopiesOutUntilReleased()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OtherCopy other(dir.path());
    {
        FolderLocks locks;
        QVERIFY(locks.lock({dir.path()}, {}).ok());
        QVERIFY(!other.tryLock());
    }
    QVERIFY(other.tryLock());
}

void TestFolderLock::waitsWithEventsRunningAndHoldsNothingMeanwhile()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    // Another copy holds the second folder; the first must stay free while this one waits, so
    // that the other copy can take it too without the two waiting for each other.
    OtherCopy holder(second.path());
    QVERIFY(holder.tryLock());
    int passes = 0;
    bool firstFreeWhileWaiting = false;

    FolderLocks locks;
    const FileResult locked = locks.lock({first.path(), second.path()}, [&] {
        if (++passes == 2) {
            OtherCopy probe(first.path());
            firstFreeWhileWaiting = probe.tryLock();
            holder.release();
        }
    });

    QVERIFY(locked.ok());
    QCOMPARE(passes, 2);
    QVERIFY(firstFreeWhileWaiting);
    OtherCopy probe(first.path());
    QVERIFY(!probe.tryLock());
}

void TestFolderLock::neverWaitsForItself()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FolderLocks walk;
    QVERIFY(walk.lock({dir.path()}, {}).ok());
    int passes = 0;
    {
        // A feed saved from a pending-event pass of the walk: taken at once.
        FolderLocks feed;
        QVERIFY(feed.lock({dir.path(), dir.path() + "/."}, [&] { ++passes; }).ok());
    }
    QCOMPARE(passes, 0);
    // Still held for the walk.
    OtherCopy other(dir.path());
    QVERIFY(!other.tryLock());
}

void TestFolderLock::doesNotWaitWhileHoldingAnother()
{
    QTemporaryDir walked;
    QTemporaryDir other;
    QVERIFY(walked.isValid() && other.isValid());
    // A walk holds its folder; another copy holds the folder a feed is saved into from a pass of
    // the walk. That copy might be waiting for the walk's folder: no waiting here.
    FolderLocks walk;
    QVERIFY(walk.lock({walked.path()}, {}).ok());
    OtherCopy holder(other.path());
    QVERIFY(holder.tryLock());
    int passes = 0;

    FolderLocks feed;
    const FileResult locked = feed.lock({other.path()}, [&] { ++passes; });

    QCOMPARE(locked.error(), FileResult::kFolderInUse);
    QCOMPARE(passes, 0);
}

void TestFolderLock::aMissingFolderIsAnError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FolderLocks locks;
    const FileResult locked = locks.lock({dir.filePath("gone")}, {});
    QCOMPARE(locked.error(), ENOENT);
}

void TestFolderLock::aWaitHasAnEnd()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A copy that hangs while it holds the folder (stopped, or stuck on a dead share).
    OtherCopy hung(dir.path());
    QVERIFY(hung.tryLock());
    int passes = 0;

    FolderLocks locks;
    const FileResult locked = locks.lock(
        {dir.path()}, [&] { ++passes; }, std::chrono::milliseconds(30));

    // Given up, with events run meanwhile, and nothing kept.
    QCOMPARE(locked.error(), FileResult::kFolderInUse);
    QVERIFY(passes > 0);
    QCOMPARE(locks.hold(dir.path()), FolderLocks::Hold::Unlocked);
    hung.release();
    OtherCopy next(dir.path());
    QVERIFY(next.tryLock());
}

void TestFolderLock::tellsWhoHoldsTheFolder_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::newRow("nobody") << Holder::Nobody;
    QTest::newRow("another program") << Holder::OtherProgram;
    // A process of this one's command name is another copy of the application.
    QTest::newRow("another copy") << Holder::OtherCopy;
    QTest::newRow("this process") << Holder::ThisProcess;
}

void TestFolderLock::tellsWhoHoldsTheFolder()
{
    QFETCH(Holder, holder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ownName = QString::fromUtf8(ReadFileBytes("/proc/self/comm").trimmed());
    QVERIFY(!ownName.isEmpty() && ownName != "python3");
    std::optional<ProgramHoldingFolder> program;
    OtherCopy here(dir.path());
    std::optional<LockHolder> expected;
    switch (holder) {
    case Holder::Nobody:
        break;
    case Holder::OtherProgram:
    case Holder::OtherCopy: {
        const bool copy = holder == Holder::OtherCopy;
        program.emplace(dir.path(), copy ? ownName.toUtf8().constData() : "python3");
        QVERIFY(program->ok());
        expected = LockHolder{.pid = program->pid(),
                              .name = copy ? ownName : QString("python3"),
                              .thisApplication = copy};
        break;
    }
    case Holder::ThisProcess:
        QVERIFY(here.tryLock());
        expected = LockHolder{.pid = ::getpid(), .name = ownName, .thisApplication = true};
        break;
    }
    const auto same = [](const std::optional<LockHolder> &a, const std::optional<LockHolder> &b) {
        return a.has_value() == b.has_value() && (!a || (a->pid == b->pid && a->name == b->name &&
                                                         a->thisApplication == b->thisApplication));
    };

    QVERIFY(same(FindLockHolder(dir.path()), expected));
    // A lock that gives up keeps the holder it gave up on.
    FolderLocks locks;
    const FileResult locked = locks.lock({dir.path()}, {}, std::chrono::milliseconds(0));
    QCOMPARE(locked.ok(), holder == Holder::Nobody);
    QVERIFY(same(locks.holder(), holder == Holder::Nobody ? std::nullopt : expected));
}

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folder_lock.moc"
