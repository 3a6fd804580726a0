#include "support/other_process.h"

#include <QFile>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Everything from fd until its writer closes it.
QByteArray ReadToEnd(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            bytes.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            return bytes;
    }
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (put < 0 && errno != EINTR)
            return false;
        at += put > 0 ? put : 0;
    }
    return true;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

ProgramHoldingFolder::ProgramHoldingFolder(const QString &folder, const char *name)
{
    const QByteArray native = QFile::encodeName(folder);
    int told[2];
    int release[2];
    if (::pipe2(told, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(told[0]);
        ::close(told[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(told[0]);
        ::close(release[1]);
        ::prctl(PR_SET_NAME, name, 0, 0, 0);
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(told[1], &held, 1);
        char ignored;
        while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(told[1]);
    ::close(release[0]);
    m_release = release[1];
    char held = 'n';
    if (m_pid > 0) {
        while (::read(told[0], &held, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(told[0]);
    m_holding = held == 'y';
}

ProgramHoldingFolder::~ProgramHoldingFolder()
{
    if (m_release >= 0)
        ::close(m_release);
    if (m_pid > 0)
        WaitFor(m_pid);
}

bool RunAsUser(uid_t uid, gid_t gid, const std::vector<gid_t> &groups,
               const std::function<QByteArray()> &operation, QByteArray *answer)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    if (pid == 0) {
        ::close(out[0]);
        const bool switched = ::setgroups(groups.size(), groups.data()) == 0 &&
                              ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0;
        if (!switched)
            ::_exit(2);
        const bool written = WriteAll(out[1], operation());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    *answer = ReadToEnd(out[0]);
    ::close(out[0]);
    const int status = WaitFor(pid);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
