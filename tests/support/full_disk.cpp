#include "support/full_disk.h"

#include <cerrno>
#include <unistd.h>

#include <algorithm>

namespace
{
qint64 g_room = 0;
bool g_once = false;
int g_failures = 0;

ssize_t WriteToFullDisk(int fd, const void *data, size_t size)
{
    if (g_once && g_failures > 0)
        return ::write(fd, data, size);
    if (g_room <= 0) {
        ++g_failures;
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::write(fd, data, std::min<size_t>(size, size_t(g_room)));
    if (written > 0)
        g_room -= written;
    return written;
}
} // namespace

FullDisk::FullDisk(qint64 room, bool once)
{
    g_room = room;
    g_once = once;
    g_failures = 0;
    m_previous = lumivu::file_io_testing::SetWriteFunction(&WriteToFullDisk);
}

FullDisk::~FullDisk()
{
    lumivu::file_io_testing::SetWriteFunction(m_previous);
}

int FullDisk::failures() const
{
    return g_failures;
}
