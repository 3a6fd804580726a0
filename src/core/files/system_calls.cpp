/*
 * Routes the file layer's system calls through a replaceable table of function pointers, g_calls,
 * and tells an optional observer about most of them just before they are made. Each system_calls
 * function passes its name, its descriptor or folder, and any names to Observe, then forwards to
 * the matching entry of g_calls. The three stat calls forward without telling the observer. A test
 * installs its own table with SetSystemCalls and its own observer with SetCallObserver; each
 * returns what it replaced, so the test can put it back.
 */
#include "core/files/system_calls.h"

#include <sys/file.h>

#include <utility>

namespace lumivu
{

namespace
{
// Starts as the default-initialised table, so every entry is the real call until a test installs
// another. Both globals are shared by every caller.
system_calls_testing::SystemCalls g_calls;
system_calls_testing::CallObserver g_observer;

// The defaults -1 and nullptr match ObservedCall's and mean the call has no such argument.
void Observe(std::string_view name, int fd = -1, const char *path = nullptr, int toFolder = -1,
             const char *to = nullptr)
{
    // An empty std::function means there is no observer; calling it anyway would throw
    // std::bad_function_call.
    if (g_observer)
        g_observer(system_calls_testing::ObservedCall{name, fd, path, toFolder, to});
}
} // namespace

namespace system_calls_testing
{

int RealOpenAt(int folder, const char *path, int flags, mode_t mode)
{
    // openat and fcntl are variadic in libc, so their addresses cannot fill the table's
    // fixed-signature pointers; these wrappers can.
    return ::openat(folder, path, flags, mode);
}

int RealSetLease(int fd, int type)
{
    return ::fcntl(fd, F_SETLEASE, type);
}

SystemCalls SetSystemCalls(const SystemCalls &calls)
{
    // Copies `calls` into the table and hands back the previous table by value.
    return std::exchange(g_calls, calls);
}

CallObserver SetCallObserver(CallObserver observer)
{
    return std::exchange(g_observer, std::move(observer));
}

} // namespace system_calls_testing

namespace system_calls
{

int OpenAt(int folder, const char *path, int flags, mode_t mode)
{
    Observe("openat", folder, path);
    return g_calls.openat(folder, path, flags, mode);
}

ssize_t Write(int fd, const void *data, size_t size)
{
    Observe("write", fd);
    return g_calls.write(fd, data, size);
}

int Fsync(int fd)
{
    Observe("fsync", fd);
    return g_calls.fsync(fd);
}

int Fchown(int fd, uid_t owner, gid_t group)
{
    Observe("fchown", fd);
    return g_calls.fchown(fd, owner, group);
}

int Fchmod(int fd, mode_t mode)
{
    Observe("fchmod", fd);
    return g_calls.fchmod(fd, mode);
}

int LinkAt(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    Observe("linkat", fromFolder, from, toFolder, to);
    return g_calls.linkat(fromFolder, from, toFolder, to, flags);
}

int RenameAt2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags)
{
    Observe("renameat2", fromFolder, from, toFolder, to);
    return g_calls.renameat2(fromFolder, from, toFolder, to, flags);
}

int UnlinkAt(int folder, const char *name, int flags)
{
    Observe("unlinkat", folder, name);
    return g_calls.unlinkat(folder, name, flags);
}

int Fallocate(int fd, int mode, off_t offset, off_t length)
{
    Observe("fallocate", fd);
    return g_calls.fallocate(fd, mode, offset, length);
}

int Ftruncate(int fd, off_t length)
{
    Observe("ftruncate", fd);
    return g_calls.ftruncate(fd, length);
}

int Flock(int fd, int operation)
{
    Observe("flock", fd);
    return g_calls.flock(fd, operation);
}

int SyncFileRange(int fd, off64_t offset, off64_t size, unsigned flags)
{
    Observe("sync_file_range", fd);
    return g_calls.syncFileRange(fd, offset, size, flags);
}

int Fsetxattr(int fd, const char *name, const void *value, size_t size, int flags)
{
    Observe("fsetxattr", fd, name);
    return g_calls.fsetxattr(fd, name, value, size, flags);
}

int Fremovexattr(int fd, const char *name)
{
    Observe("fremovexattr", fd, name);
    return g_calls.fremovexattr(fd, name);
}

int SetLease(int fd, int type)
{
    // Reported under the system call's own name, "fcntl", so an observer matches on that name.
    Observe("fcntl", fd);
    return g_calls.setLease(fd, type);
}

int Fstat(int fd, struct stat *st)
{
    return g_calls.fstat(fd, st);
}

int FstatAt(int folder, const char *name, struct stat *st, int flags)
{
    return g_calls.fstatat(folder, name, st, flags);
}

int Statx(int folder, const char *name, int flags, unsigned mask, struct statx *st)
{
    return g_calls.statx(folder, name, flags, mask, st);
}

} // namespace system_calls

} // namespace lumivu
