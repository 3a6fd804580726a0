/*
 * The constructor forks a child that opens the folder, optionally becomes the user, names itself
 * and tries the flock. The child then reports 'y' or 'n' over one pipe and blocks reading the
 * other. The destructor closes that second pipe's write end, so the child's read returns and it
 * exits, and then reaps it.
 */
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

int WaitFor(pid_t pid)
{
    int status = 0;
    // Retries only on EINTR; the destructor ignores the status.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

ProgramHoldingFolder::ProgramHoldingFolder(const QString &folder, const char *name,
                                           std::optional<uid_t> user)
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
        // Opens before switching user, since the folder is closed to other users.
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool becameUser =
            !user || (::setgroups(0, nullptr) == 0 &&
                      ::setresgid(gid_t(*user), gid_t(*user), gid_t(*user)) == 0 &&
                      ::setresuid(*user, *user, *user) == 0);
        ::prctl(PR_SET_NAME, name, 0, 0, 0);
        const char held = becameUser && fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(told[1], &held, 1);
        char ignored;
        // The read returns 0 once the parent closes m_release or ends.
        while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(told[1]);
    ::close(release[0]);
    m_release = release[1];
    // Stays 'n' when the fork failed or the child ended without writing, since the parent closed
    // its write end and the read then returns 0.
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
