#include "core/folder_lock.h"
#include "support/other_copy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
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
};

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

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folder_lock.moc"
