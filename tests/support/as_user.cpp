/*
 * Runs test code as another user in a forked child: ForkAsUser changes groups, gid and uid and
 * then runs the body, and ExitOf reaps the child and maps its end to a number. The bytes form adds
 * a close-on-exec pipe. The child writes the body's result into it, and the parent reads it to end
 * of file before reaping the child.
 */
#include "support/as_user.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The exit status kept for a failed switch, so a body returning 255, or -1 masked to 0xff, also
// reads as -1.
constexpr int kCouldNotSwitch = 255;

// A forked child that becomes `user` and ends with what `body` returns; -1 when it cannot fork.
pid_t ForkAsUser(const TestUser &user, const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // Groups and gid change before uid, since a child no longer running as root could not change
    // them afterwards.
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 ||
        ::setresgid(user.gid, user.gid, user.gid) != 0 ||
        ::setresuid(user.uid, user.uid, user.uid) != 0)
        ::_exit(kCouldNotSwitch);
    ::umask(022);
    ::_exit(body() & 0xff);
}

// What the child ended with, 0 to 254; -1 when it could not become the user or ended another way.
int ExitOf(pid_t child)
{
    int status = 0;
    // Retries only when a signal interrupts the wait; any other error gives -1.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kCouldNotSwitch)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

int RunAsUser(const TestUser &user, const std::function<int()> &body)
{
    const pid_t child = ForkAsUser(user, body);
    return child < 0 ? -1 : ExitOf(child);
}

bool RunAsUser(const TestUser &user, const std::function<QByteArray()> &body, QByteArray *answer)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ForkAsUser(user, [&] {
        ::close(channel[0]);
        const QByteArray bytes = body();
        // Loops because a pipe write may take only part of the bytes; an interrupted write returns
        // -1 with EINTR, adds nothing and is tried again.
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t put =
                ::write(channel[1], bytes.constData() + at, size_t(bytes.size() - at));
            if (put < 0 && errno != EINTR)
                return 1;
            at += put > 0 ? put : 0;
        }
        return 0;
    });
    ::close(channel[1]);
    answer->clear();
    char buffer[4096];
    // Reading ends at end of file, which comes only when every write end is closed, so the parent
    // closes its own copy first and the loop ends when the child exits.
    for (ssize_t got; child >= 0 && (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            answer->append(buffer, got);
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    // Bytes count only when the child also exited with 0, so a failed write leaves a partial
    // answer and false.
    return child >= 0 && ExitOf(child) == 0;
}

bool CanSwitchUsers()
{
    return ::geteuid() == 0;
}
