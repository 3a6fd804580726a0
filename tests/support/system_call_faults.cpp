/*
 * Test hooks around the file layer's table of system calls. FailingCalls installs wrappers that
 * consult g_failing before each real call. StaleAttributes layers a stat cache over whatever table
 * was in force, faults included. BeforeCall, RunKilledBeforeCall and FirstCallWhere instead
 * install a call observer that counts the calls as they are made. Each installer restores what it
 * replaced when it ends, so the objects are meant to nest as scopes.
 */
#include "support/system_call_faults.h"

#include "core/files/system_calls.h"

#include <cerrno>
#include <map>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using lumivu::system_calls_testing::SystemCalls;

namespace
{

// One fault rule: the errno to give, the call number to fail (0 for every call), and how many
// calls have been counted so far.
struct Failing {
    int error;
    int nth;
    int calls = 0;
};
std::map<std::string, Failing> g_failing;

// True, with errno set, when this call of that name is to fail.
bool Fails(const std::string &call)
{
    const auto it = g_failing.find(call);
    if (it == g_failing.end())
        return false;
    Failing &failing = it->second;
    // With nth 2, the first call counts 1 and passes, the second counts 2 and fails, and the third
    // counts 3 and passes again, so only one call fails.
    if (failing.nth != 0 && ++failing.calls != failing.nth)
        return false;
    errno = failing.error;
    return true;
}

int OpenAt(int folder, const char *path, int flags, mode_t mode)
{
    // O_TMPFILE includes O_DIRECTORY's bits, so all of them must be set; when "openat" already
    // fails, the "openat:unnamed" count is not advanced for that call.
    if (Fails("openat") || ((flags & O_TMPFILE) == O_TMPFILE && Fails("openat:unnamed")))
        return -1;
    return ::openat(folder, path, flags, mode);
}
ssize_t Write(int fd, const void *data, size_t size)
{
    return Fails("write") ? -1 : ::write(fd, data, size);
}
int Fsync(int fd)
{
    return Fails("fsync") ? -1 : ::fsync(fd);
}
int Fchown(int fd, uid_t owner, gid_t group)
{
    return Fails("fchown") ? -1 : ::fchown(fd, owner, group);
}
int Fchmod(int fd, mode_t mode)
{
    return Fails("fchmod") ? -1 : ::fchmod(fd, mode);
}
int LinkAt(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    // Each of the three names is checked in turn, and a sub-rule only counts the calls its
    // condition picks out, so its nth is counted among those calls alone.
    if (Fails("linkat") ||
        (std::string_view(from).starts_with("/proc/self/fd/") && Fails("linkat:proc")) ||
        ((flags & AT_EMPTY_PATH) != 0 && Fails("linkat:descriptor")))
        return -1;
    return ::linkat(fromFolder, from, toFolder, to, flags);
}
int RenameAt2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags)
{
    if (Fails("renameat2") || ((flags & RENAME_EXCHANGE) != 0 && Fails("renameat2:exchange")) ||
        ((flags & RENAME_NOREPLACE) != 0 && Fails("renameat2:noreplace")))
        return -1;
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}
int UnlinkAt(int folder, const char *name, int flags)
{
    return Fails("unlinkat") ? -1 : ::unlinkat(folder, name, flags);
}
int Fallocate(int fd, int mode, off_t offset, off_t length)
{
    return Fails("fallocate") ? -1 : ::fallocate(fd, mode, offset, length);
}
int Ftruncate(int fd, off_t length)
{
    return Fails("ftruncate") ? -1 : ::ftruncate(fd, length);
}
int Flock(int fd, int operation)
{
    return Fails("flock") ? -1 : ::flock(fd, operation);
}
int SyncFileRange(int fd, off64_t offset, off64_t size, unsigned flags)
{
    return Fails("sync_file_range") ? -1 : ::sync_file_range(fd, offset, size, flags);
}
int Fsetxattr(int fd, const char *name, const void *value, size_t size, int flags)
{
    // The per-attribute rule is built from the attribute's own name, as in "fsetxattr:user.x".
    if (Fails("fsetxattr") || Fails(std::string("fsetxattr:") + name))
        return -1;
    return ::fsetxattr(fd, name, value, size, flags);
}
int Fremovexattr(int fd, const char *name)
{
    return Fails("fremovexattr") ? -1 : ::fremovexattr(fd, name);
}
int Fstat(int fd, struct stat *st)
{
    return Fails("fstat") ? -1 : ::fstat(fd, st);
}
int SetLease(int fd, int type)
{
    // Only the taking of a lease can fail; releasing it with F_UNLCK always reaches fcntl, so
    // cleanup still lets go of the lease.
    return type != F_UNLCK && Fails("fcntl:lease") ? -1 : ::fcntl(fd, F_SETLEASE, type);
}

// The table that FailingCalls replaced, put back by its destructor.
SystemCalls g_previous;

// The first answer for every file, by device and inode.
std::map<std::pair<dev_t, ino_t>, struct stat> g_cache;
// The table that was in force when StaleAttributes began; every caching wrapper passes its calls
// down to it.
SystemCalls g_beforeCache;

void Cached(struct stat *st)
{
    // The first successful answer for a device and inode is stored; every later answer for the
    // same file is overwritten with it.
    const auto [it, added] = g_cache.try_emplace({st->st_dev, st->st_ino}, *st);
    if (!added)
        *st = it->second;
}
int CachedFstat(int fd, struct stat *st)
{
    const int result = g_beforeCache.fstat(fd, st);
    if (result == 0)
        Cached(st);
    return result;
}
int CachedFstatAt(int folder, const char *name, struct stat *st, int flags)
{
    const int result = g_beforeCache.fstatat(folder, name, st, flags);
    if (result == 0)
        Cached(st);
    return result;
}

// Asked with AT_STATX_FORCE_SYNC, the mount asks the file itself, as FUSE does; otherwise it
// answers from the cache too.
int CachedStatx(int folder, const char *name, int flags, unsigned mask, struct statx *st)
{
    const int result = g_beforeCache.statx(folder, name, flags, mask, st);
    // A failed call, or one that forces a sync, is returned untouched, as is a file that was never
    // cached.
    if (result != 0 || (flags & AT_STATX_FORCE_SYNC) != 0)
        return result;
    struct stat plain = {};
    plain.st_dev = makedev(st->stx_dev_major, st->stx_dev_minor);
    plain.st_ino = st->stx_ino;
    const auto it = g_cache.find({plain.st_dev, plain.st_ino});
    if (it == g_cache.end())
        return result;
    const struct stat &cached = it->second;
    // Only the fields a struct stat holds are overlaid; other statx fields, such as the access
    // time, stay as the file system gave them.
    st->stx_size = static_cast<__u64>(cached.st_size);
    st->stx_mode = static_cast<__u16>(cached.st_mode);
    st->stx_nlink = static_cast<__u32>(cached.st_nlink);
    st->stx_uid = cached.st_uid;
    st->stx_gid = cached.st_gid;
    st->stx_mtime = {cached.st_mtim.tv_sec, static_cast<__u32>(cached.st_mtim.tv_nsec), 0};
    st->stx_ctime = {cached.st_ctim.tv_sec, static_cast<__u32>(cached.st_ctim.tv_nsec), 0};
    return result;
}

// A write through the mount itself refreshes what the cache holds of that file, as the kernel does
// for writes through a FUSE mount; what anyone else does is not seen.
void Refresh(int fd, int result)
{
    struct stat st;
    // A failed call changes nothing, and the real fstat is used here, so finding the key does not
    // itself refill the cache; the next look stores a fresh answer.
    if (result >= 0 && ::fstat(fd, &st) == 0)
        g_cache.erase({st.st_dev, st.st_ino});
}
// A file made anew is no file the cache knows, even where the system gives it the number of one
// removed before.
int RefreshingOpenAt(int folder, const char *path, int flags, mode_t mode)
{
    const int fd = g_beforeCache.openat(folder, path, flags, mode);
    // Only a created file is refreshed; a plain open of an existing file keeps the stale entry. A
    // failed open passes -1 as its result, so nothing is erased.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        Refresh(fd, fd);
    return fd;
}
// A name given or taken away through the mount leaves what the cache holds of its file as it
// was, its count of names too, as bindfs does for a while after a link or an unlink: only a look
// that forces the mount to ask the file (CachedStatx) sees the new count.
ssize_t RefreshingWrite(int fd, const void *data, size_t size)
{
    const ssize_t written = g_beforeCache.write(fd, data, size);
    Refresh(fd, int(written));
    return written;
}
int RefreshingFtruncate(int fd, off_t length)
{
    const int result = g_beforeCache.ftruncate(fd, length);
    Refresh(fd, result);
    return result;
}
int RefreshingFchmod(int fd, mode_t mode)
{
    const int result = g_beforeCache.fchmod(fd, mode);
    Refresh(fd, result);
    return result;
}
int RefreshingFchown(int fd, uid_t owner, gid_t group)
{
    const int result = g_beforeCache.fchown(fd, owner, group);
    Refresh(fd, result);
    return result;
}

} // namespace

FailingCalls::FailingCalls(const std::vector<Rule> &rules)
{
    // A second rule for the same name replaces the first.
    for (const Rule &rule : rules)
        g_failing[rule.call] = Failing{rule.error, rule.nth};
    SystemCalls calls;
    calls.openat = &OpenAt;
    calls.write = &Write;
    calls.fsync = &Fsync;
    calls.fchown = &Fchown;
    calls.fchmod = &Fchmod;
    calls.linkat = &LinkAt;
    calls.renameat2 = &RenameAt2;
    calls.unlinkat = &UnlinkAt;
    calls.fallocate = &Fallocate;
    calls.ftruncate = &Ftruncate;
    calls.flock = &Flock;
    calls.syncFileRange = &SyncFileRange;
    calls.fsetxattr = &Fsetxattr;
    calls.fremovexattr = &Fremovexattr;
    calls.fstat = &Fstat;
    calls.setLease = &SetLease;
    // SetSystemCalls returns the table it replaced, which is kept so the destructor can put it
    // back.
    g_previous = lumivu::system_calls_testing::SetSystemCalls(calls);
}

FailingCalls::~FailingCalls()
{
    lumivu::system_calls_testing::SetSystemCalls(g_previous);
    g_failing.clear();
}

BeforeCall::BeforeCall(std::string call, int nth, std::function<void()> action)
{
    // The count lives in shared storage, so every copy of the observer advances the same counter.
    auto count = std::make_shared<int>(0);
    lumivu::system_calls_testing::SetCallObserver(
        [call = std::move(call), nth, action = std::move(action),
         count](const lumivu::system_calls_testing::ObservedCall &made) {
            // With nth 0 the counter is not advanced, and the action runs before every matching
            // call.
            if ((call.empty() || made.name == call) && (nth == 0 || ++*count == nth))
                action();
        });
}

BeforeCall::~BeforeCall()
{
    lumivu::system_calls_testing::SetCallObserver({});
}

std::string RunKilledBeforeCall(int nth, const std::function<void()> &operation)
{
    int channel[2];
    // A text that no call name takes, so the caller can tell a failed pipe from a finished
    // operation.
    if (::pipe(channel) != 0)
        return "<no pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        int count = 0;
        lumivu::system_calls_testing::SetCallObserver(
            [&](const lumivu::system_calls_testing::ObservedCall &call) {
                // The observer runs before each call, so exiting here means the nth call never
                // happens.
                if (++count != nth)
                    return;
                // Gone on the spot: nothing of the process runs after this, as after a kill.
                (void)!::write(channel[1], call.name.data(), call.name.size());
                ::_exit(0);
            });
        operation();
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string call;
    char buffer[64];
    // Reads until end of file, which comes when the child exits and its end of the pipe closes; a
    // child that never reached the nth call writes nothing, giving an empty text.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        call.append(buffer, size_t(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return call;
}

int FirstCallWhere(
    const std::function<void()> &run,
    const std::function<bool(const lumivu::system_calls_testing::ObservedCall &)> &matches)
{
    int count = 0;
    int found = 0;
    // The observer that was in force is kept, and is put back after the run.
    const lumivu::system_calls_testing::CallObserver before =
        lumivu::system_calls_testing::SetCallObserver(
            [&](const lumivu::system_calls_testing::ObservedCall &call) {
                ++count;
                // Only the first match is kept; the count still advances on every call.
                if (found == 0 && matches(call))
                    found = count;
            });
    run();
    lumivu::system_calls_testing::SetCallObserver(before);
    return found;
}

StaleAttributes::StaleAttributes()
{
    // A blank table is installed only to read back the one in force; it is replaced at once by a
    // copy carrying the caching wrappers.
    g_beforeCache = lumivu::system_calls_testing::SetSystemCalls(SystemCalls{});
    SystemCalls calls = g_beforeCache;
    calls.fstat = &CachedFstat;
    calls.fstatat = &CachedFstatAt;
    calls.statx = &CachedStatx;
    calls.openat = &RefreshingOpenAt;
    calls.write = &RefreshingWrite;
    calls.ftruncate = &RefreshingFtruncate;
    calls.fchmod = &RefreshingFchmod;
    calls.fchown = &RefreshingFchown;
    lumivu::system_calls_testing::SetSystemCalls(calls);
}

StaleAttributes::~StaleAttributes()
{
    // Clearing the cache here means no stale answer outlives the object.
    lumivu::system_calls_testing::SetSystemCalls(g_beforeCache);
    g_cache.clear();
}
