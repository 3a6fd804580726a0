#include "core/files/folder_lock.h"
#include "core/files/lock_holder.h"
#include "support/as_user.h"
#include "support/file_bytes.h"
#include "support/other_copy.h"
#include "support/other_process.h"
#include "support/other_program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <optional>
#include <pwd.h>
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
enum class Holder { Nobody, Program, ThisProcess };

// A user id that the system's user database has no entry for.
uid_t UserWithoutName()
{
    uid_t uid = 54321;
    while (::getpwuid(uid) != nullptr)
        ++uid;
    return uid;
}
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
    // The program's command name ("" for this process's own) and the user it runs as (-1 for this
    // process's).
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<qint64>("uid");
    // What is told of it: its name, the name of its user when that is another, whether it runs as
    // another user, and whether it is this application.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("thisApplication");
    const QString ownName = QString::fromUtf8(ReadFileBytes("/proc/self/comm").chopped(1));

    QTest::newRow("nobody") << Holder::Nobody << QByteArray() << qint64(-1) << QString()
                            << QString() << false << false;
    QTest::newRow("another program") << Holder::Program << QByteArray("python3") << qint64(-1)
                                     << "python3" << QString() << false << false;
    // A process of this one's command name and user is another copy of the application.
    QTest::newRow("another copy") << Holder::Program << QByteArray() << qint64(-1) << ownName
                                  << QString() << false << true;
    QTest::newRow("this process") << Holder::ThisProcess << QByteArray() << qint64(-1) << ownName
                                  << QString() << false << true;
    // A name is told as the system keeps it, whatever it holds: the words decide how to show it.
    QTest::newRow("a line feed in its name")
        << Holder::Program << QByteArray("x\n/a/b.html: en") << qint64(-1) << "x\n/a/b.html: en"
        << QString() << false << false;
    QTest::newRow("a tab, an escape and a delete in its name")
        << Holder::Program << QByteArray("\tdrv\x1b[2J\x7f ") << qint64(-1) << "\tdrv\x1b[2J\x7f "
        << QString() << false << false;
    QTest::newRow("a direction override and a line separator in its name")
        << Holder::Program << QByteArray("\u202Edrv\u2028") << qint64(-1)
        << QString::fromUtf8("\u202Edrv\u2028") << QString() << false << false;
    QTest::newRow("bytes that are no UTF-8 in its name")
        << Holder::Program << QByteArray("drv\xff\xfe") << qint64(-1)
        << QString::fromUtf8("drv\uFFFD\uFFFD") << QString() << false << false;
    // Anyone may call a process so: another user's is another program, and its user is named.
    QTest::newRow("this one's command name, another user's")
        << Holder::Program << QByteArray() << qint64(kNobody) << ownName << "nobody" << true
        << false;
    QTest::newRow("a user that has no name")
        << Holder::Program << QByteArray("drv") << qint64(UserWithoutName()) << "drv" << QString()
        << true << false;
}

void TestFolderLock::tellsWhoHoldsTheFolder()
{
    QFETCH(Holder, holder);
    QFETCH(QByteArray, command);
    QFETCH(qint64, uid);
    QFETCH(QString, name);
    QFETCH(QString, userName);
    QFETCH(bool, otherUser);
    QFETCH(bool, thisApplication);
    if (uid >= 0 && !CanSwitchUsers())
        QSKIP("needs root, to run a program as another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray ownName = ReadFileBytes("/proc/self/comm").chopped(1);
    QVERIFY(!ownName.isEmpty() && ownName != "python3");
    std::optional<ProgramHoldingFolder> program;
    OtherCopy here(dir.path());
    std::optional<LockHolder> expected;
    switch (holder) {
    case Holder::Nobody:
        break;
    case Holder::Program:
        program.emplace(dir.path(), (command.isEmpty() ? ownName : command).constData(),
                        uid >= 0 ? std::optional<uid_t>(uid_t(uid)) : std::nullopt);
        QVERIFY(program->ok());
        expected = LockHolder{.pid = program->pid()};
        break;
    case Holder::ThisProcess:
        QVERIFY(here.tryLock());
        expected = LockHolder{.pid = ::getpid()};
        break;
    }
    if (expected) {
        expected->name = name;
        expected->uid = uid >= 0 ? uid : qint64(::geteuid());
        expected->userName = userName;
        expected->otherUser = otherUser;
        expected->thisApplication = thisApplication;
    }
    const auto same = [](const std::optional<LockHolder> &a, const std::optional<LockHolder> &b) {
        return a.has_value() == b.has_value() &&
               (!a || (a->pid == b->pid && a->name == b->name && a->uid == b->uid &&
                       a->userName == b->userName && a->otherUser == b->otherUser &&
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
