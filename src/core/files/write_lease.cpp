#include "core/files/write_lease.h"

#include "core/files/system_calls.h"

#include <csignal>
#include <fcntl.h>

namespace lumivu
{

namespace
{

// The signal that tells a lease's holder another program wants the file. By default that is
// SIGIO, which ends the process; SIGURG is ignored by default, and nothing here needs to hear it:
// the lease is let go as soon as the write is done anyway.
constexpr int kBreakSignal = SIGURG;

// True while the break signal still goes unheard: a process that handles SIGURG itself (for a
// socket's urgent data) would take a lease break for something else.
bool BreakSignalIgnored()
{
    struct sigaction current = {};
    return ::sigaction(kBreakSignal, nullptr, &current) == 0 &&
           (current.sa_flags & SA_SIGINFO) == 0 &&
           (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN);
}

} // namespace

WriteLease::WriteLease(int fd)
{
    if (!BreakSignalIgnored() || ::fcntl(fd, F_SETSIG, kBreakSignal) != 0)
        return;
    if (system_calls::SetLease(fd, F_WRLCK) == 0)
        m_fd = fd;
}

void WriteLease::release()
{
    if (m_fd < 0)
        return;
    system_calls::SetLease(m_fd, F_UNLCK);
    m_fd = -1;
}

} // namespace lumivu
