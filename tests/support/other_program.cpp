/*
 * Helpers that change a file as an outside program or user would: directly in this process, from a
 * forked child that a write lease can hold back, or under another effective user and group. The
 * forked editor reports to the parent through a pipe, and its exit status is only collected by
 * wait().
 */
#include "support/other_program.h"

#include "support/file_bytes.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

void EditAsOtherProgram(const QString &path, OtherProgramEdit edit, const QByteArray &edited)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before;
    QCOMPARE(::stat(native.constData(), &before), 0);
    switch (edit) {
    case OtherProgramEdit::SaveByRename:
        QVERIFY(WriteFileBytes(path + ".swp", edited));
        QCOMPARE(::rename(QFile::encodeName(path + ".swp").constData(), native.constData()), 0);
        break;
    case OtherProgramEdit::Touch: {
        // Access time becomes now, and modification time is set 100 seconds ahead, so it differs
        // from the old one even within the same second.
        const struct timespec later[2] = {{0, UTIME_NOW}, {::time(nullptr) + 100, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, native.constData(), later, 0), 0);
        break;
    }
    case OtherProgramEdit::WriteInPlaceTimePutBack: {
        QVERIFY(WriteFileBytes(path, edited));
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        break;
    }
    }
}

EditorInAnotherProcess::EditorInAnotherProcess(const QString &path, const QByteArray &edited)
{
    const QByteArray native = QFile::encodeName(path);
    int channel[2];
    if (::pipe(channel) != 0) {
        m_failed = true;
        return;
    }
    m_child = ::fork();
    if (m_child == 0) {
        // Only system calls from here on: the test process may have threads.
        ::close(channel[0]);
        char said = 'D';
        int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // A non-blocking open fails with EWOULDBLOCK while another process holds a lease, so 'W'
        // tells the parent at once; the blocking open then waits for the lease to be let go.
        if (fd < 0 && errno == EWOULDBLOCK) {
            said = 'W';
            (void)!::write(channel[1], &said, 1);
            fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
        }
        const bool saved =
            fd >= 0 && ::write(fd, edited.constData(), size_t(edited.size())) == edited.size() &&
            ::ftruncate(fd, edited.size()) == 0 && ::close(fd) == 0;
        // After a 'W' the parent has stopped reading, so the outcome reaches it only through the
        // exit status that wait() collects.
        if (said != 'W') {
            said = saved ? 'D' : 'E';
            (void)!::write(channel[1], &said, 1);
        }
        ::_exit(saved ? 0 : 1);
    }
    ::close(channel[1]);
    char said = 'E';
    if (m_child < 0 || ::read(channel[0], &said, 1) != 1)
        said = 'E';
    ::close(channel[0]);
    m_heldOff = said == 'W';
    m_failed = said == 'E';
}

void EditorInAnotherProcess::wait()
{
    if (m_child <= 0)
        return;
    int status = 0;
    ::waitpid(m_child, &status, 0);
    m_child = -1;
    // A child killed by a signal, or exiting nonzero, marks the edit failed, even one that had
    // already reported 'W'.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        m_failed = true;
}

// The group goes first, with the same number as the user id, because once the effective user is no
// longer root setegid is refused.
AsOtherUser::AsOtherUser(uid_t uid) : m_ok(::setegid(gid_t(uid)) == 0 && ::seteuid(uid) == 0) {}

AsOtherUser::~AsOtherUser()
{
    // The reverse order: root must be the effective user again before setegid(0) is allowed.
    if (m_ok)
        QVERIFY(::seteuid(0) == 0 && ::setegid(0) == 0);
}
