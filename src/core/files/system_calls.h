#pragma once

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <string_view>

// The system calls through which the file operations change anything on disk, or take a folder's
// lock. They go through one table so that a test can fail any of them (a full disk, a file system
// without links), or act at the exact moment before one of them (an editor saving, a kill).
namespace lumivu::system_calls_testing
{

int RealOpenAt(int folder, const char *path, int flags, mode_t mode);
int RealSetLease(int fd, int type);

struct SystemCalls {
    int (*openat)(int folder, const char *path, int flags, mode_t mode) = &RealOpenAt;
    ssize_t (*write)(int fd, const void *data, size_t size) = &::write;
    int (*fsync)(int fd) = &::fsync;
    int (*fchown)(int fd, uid_t owner, gid_t group) = &::fchown;
    int (*fchmod)(int fd, mode_t mode) = &::fchmod;
    int (*linkat)(int fromFolder, const char *from, int toFolder, const char *to,
                  int flags) = &::linkat;
    int (*renameat2)(int fromFolder, const char *from, int toFolder, const char *to,
                     unsigned flags) = &::renameat2;
    int (*unlinkat)(int folder, const char *name, int flags) = &::unlinkat;
    int (*fallocate)(int fd, int mode, off_t offset, off_t length) = &::fallocate;
    int (*ftruncate)(int fd, off_t length) = &::ftruncate;
    int (*flock)(int fd, int operation) = &::flock;
    int (*syncFileRange)(int fd, off64_t offset, off64_t size, unsigned flags) = &::sync_file_range;
    int (*fsetxattr)(int fd, const char *name, const void *value, size_t size,
                     int flags) = &::fsetxattr;
    int (*fremovexattr)(int fd, const char *name) = &::fremovexattr;
    // fcntl(F_SETLEASE): a lease taken (F_WRLCK) or let go (F_UNLCK).
    int (*setLease)(int fd, int type) = &RealSetLease;
    // Looks only, never told to the observer: a test answers them as a cache would.
    int (*fstat)(int fd, struct stat *st) = &::fstat;
    int (*fstatat)(int folder, const char *name, struct stat *st, int flags) = &::fstatat;
    int (*statx)(int folder, const char *name, int flags, unsigned mask,
                 struct statx *st) = &::statx;
};

// Installs `calls`; returns the ones it replaces.
SystemCalls SetSystemCalls(const SystemCalls &calls);

// What an observer is told of a call, right before it is made: its name ("openat", "write",
// "renameat2"...) and, where the call has them, the descriptor or folder it acts on, the name in
// that folder, and for a link or a rename the folder and name it gives.
struct ObservedCall {
    std::string_view name;
    int fd = -1;
    const char *path = nullptr;
    int toFolder = -1;
    const char *to = nullptr;
};

// Called right before each call of the table is made; none when empty. Returns the observer it
// replaces.
using CallObserver = std::function<void(const ObservedCall &call)>;
CallObserver SetCallObserver(CallObserver observer);

} // namespace lumivu::system_calls_testing

// The calls themselves, for the file layer: each tells the observer, then makes the call.
namespace lumivu::system_calls
{
int OpenAt(int folder, const char *path, int flags, mode_t mode = 0);
ssize_t Write(int fd, const void *data, size_t size);
int Fsync(int fd);
int Fchown(int fd, uid_t owner, gid_t group);
int Fchmod(int fd, mode_t mode);
int LinkAt(int fromFolder, const char *from, int toFolder, const char *to, int flags);
int RenameAt2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags);
int UnlinkAt(int folder, const char *name, int flags);
int Fallocate(int fd, int mode, off_t offset, off_t length);
int Ftruncate(int fd, off_t length);
int Flock(int fd, int operation);
int SyncFileRange(int fd, off64_t offset, off64_t size, unsigned flags);
int Fsetxattr(int fd, const char *name, const void *value, size_t size, int flags);
int Fremovexattr(int fd, const char *name);
int SetLease(int fd, int type);
int Fstat(int fd, struct stat *st);
int FstatAt(int folder, const char *name, struct stat *st, int flags);
int Statx(int folder, const char *name, int flags, unsigned mask, struct statx *st);
} // namespace lumivu::system_calls
