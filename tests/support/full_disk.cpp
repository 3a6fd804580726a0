/*
 * Replaces the write and fallocate system calls through the system-calls hook with versions that
 * draw on one byte budget held in file-scope globals. Each FullDisk overwrites those globals, and
 * its destructor puts back the calls it replaced.
 */
#include "support/full_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace
{
qint64 g_room = 0;
bool g_once = false;
int g_error = ENOSPC;
int g_failures = 0;

bool Working()
{
    // With once, the first counted failure turns both hooks back into plain calls.
    return g_once && g_failures > 0;
}

ssize_t WriteToFullDisk(int fd, const void *data, size_t size)
{
    if (Working())
        return ::write(fd, data, size);
    if (g_room <= 0) {
        ++g_failures;
        errno = g_error;
        return -1;
    }
    // Writes at most the room left: with 10 bytes left, a 16-byte write puts 10 and the next write
    // fails.
    const ssize_t written = ::write(fd, data, std::min<size_t>(size, size_t(g_room)));
    if (written > 0)
        g_room -= written;
    return written;
}

int ReserveOnFullDisk(int fd, int mode, off_t offset, off_t length)
{
    struct stat st;
    // Refuses only for ENOSPC, when the part past the current size exceeds the room; size 100,
    // offset 0, length 150 and room 40 fail. Success leaves the room unchanged.
    if (!Working() && g_error == ENOSPC && ::fstat(fd, &st) == 0 &&
        offset + length - st.st_size > g_room) {
        ++g_failures;
        errno = ENOSPC;
        return -1;
    }
    return ::fallocate(fd, mode, offset, length);
}

} // namespace

FullDisk::FullDisk(qint64 room, bool once, int error)
{
    g_room = room;
    g_once = once;
    g_error = error;
    g_failures = 0;
    lumivu::system_calls_testing::SystemCalls calls;
    calls.write = &WriteToFullDisk;
    calls.fallocate = &ReserveOnFullDisk;
    m_previous = lumivu::system_calls_testing::SetSystemCalls(calls);
}

FullDisk::~FullDisk()
{
    lumivu::system_calls_testing::SetSystemCalls(m_previous);
}

int FullDisk::failures() const
{
    return g_failures;
}
