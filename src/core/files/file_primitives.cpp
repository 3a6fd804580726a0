/*
 * Wraps the system's file calls as FileResult values and FileIdentity snapshots, working on
 * descriptors of open folders. Renames that never replace a name fall back from renameat2's flag
 * to a link and an unlink, then to a look and a plain rename. Writes go out in pieces with
 * write-back started and waited for kInFlight behind; reads grow a buffer until a short read.
 */
#include "core/files/file_primitives.h"

#include "core/files/system_calls.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace lumivu::file_primitives
{

namespace
{

namespace sys = system_calls;

// How much written data may still be on its way to the disk: the write-back of a piece is waited
// for once this much more has been written after it.
constexpr qint64 kInFlight = 8 * kPiece;

// Starts the write-back of [offset, offset + size) and waits for the stretch kInFlight before it.
// Only advice: a file system that cannot do this (a pipe, some FUSE ones) is synced in full later.
void StartWriteBack(int fd, qint64 offset, qint64 size)
{
    // A small file is left to the final sync, which then has little to do anyway.
    if (offset + size <= 2 * kPiece)
        return;
    // Whole pages only: a page the next write fills further would be written to the disk twice,
    // and waited for twice.
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    // Rounded down to page bounds at both ends: with 4096-byte pages, offset 5000 and size 10000
    // give the stretch [4096, 12288); the part past 12288 is started with the next piece.
    const qint64 from = offset / page * page;
    const qint64 to = (offset + size) / page * page;
    if (to <= from)
        return;
    sys::SyncFileRange(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
    // With kPiece at a megabyte, a piece written at 10 MB starts its own write-back and waits for
    // the stretch of the same length at 2 MB; before 8 MB nothing is waited for.
    if (from >= kInFlight) {
        sys::SyncFileRange(fd, from - kInFlight, to - from,
                           SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                               SYNC_FILE_RANGE_WAIT_AFTER);
    }
}

} // namespace

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A path without a slash lies in the current folder, one with only a leading slash in the
    // root: "a" gives ".", "/a" gives "/", "x/y/z" gives "x/y".
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray LeafOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

FileResult Errno(int error)
{
    return FileResult(error);
}

FileResult LastError()
{
    // A call that failed without setting errno still reports a failure, as EIO, since an error
    // number of 0 would read as done.
    return Errno(errno != 0 ? errno : EIO);
}

FileIdentity IdentityOf(const struct stat &st)
{
    FileIdentity identity;
    identity.device = quint64(st.st_dev);
    identity.inode = quint64(st.st_ino);
    identity.size = qint64(st.st_size);
    identity.modifiedSeconds = qint64(st.st_mtim.tv_sec);
    identity.modifiedNanoseconds = qint64(st.st_mtim.tv_nsec);
    identity.changedSeconds = qint64(st.st_ctim.tv_sec);
    identity.changedNanoseconds = qint64(st.st_ctim.tv_nsec);
    identity.mode = quint32(st.st_mode);
    identity.ownerId = quint32(st.st_uid);
    identity.groupId = quint32(st.st_gid);
    identity.linkCount = quint64(st.st_nlink);
    return identity;
}

FileResult FileStat(int fd, FileIdentity *identity)
{
    struct stat st;
    if (sys::Fstat(fd, &st) != 0)
        return LastError();
    *identity = IdentityOf(st);
    return {};
}

FileResult StatAt(int folder, const QByteArray &name, FileIdentity *identity)
{
    struct stat st;
    if (sys::FstatAt(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return LastError();
    *identity = IdentityOf(st);
    return {};
}

namespace
{

FileIdentity IdentityOf(const struct statx &st)
{
    FileIdentity identity;
    // statx gives the device in two halves; makedev joins them as stat's st_dev is, so identities
    // from either call compare equal for the same file.
    identity.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
    identity.inode = quint64(st.stx_ino);
    identity.size = qint64(st.stx_size);
    identity.modifiedSeconds = qint64(st.stx_mtime.tv_sec);
    identity.modifiedNanoseconds = qint64(st.stx_mtime.tv_nsec);
    identity.changedSeconds = qint64(st.stx_ctime.tv_sec);
    identity.changedNanoseconds = qint64(st.stx_ctime.tv_nsec);
    identity.mode = quint32(st.stx_mode);
    identity.ownerId = quint32(st.stx_uid);
    identity.groupId = quint32(st.stx_gid);
    identity.linkCount = quint64(st.stx_nlink);
    return identity;
}

FileResult FreshStatx(int folder, const char *name, int flags, FileIdentity *identity)
{
    struct statx st = {};
    // AT_STATX_FORCE_SYNC asks a network file system to fetch the attributes from the server
    // rather than give what it has cached.
    if (sys::Statx(folder, name, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &st) != 0)
        return LastError();
    *identity = IdentityOf(st);
    return {};
}

} // namespace

FileResult FreshStat(int fd, FileIdentity *identity)
{
    return FreshStatx(fd, "", AT_EMPTY_PATH, identity);
}

FileResult FreshStatAt(int folder, const QByteArray &name, FileIdentity *identity)
{
    return FreshStatx(folder, name.constData(), AT_SYMLINK_NOFOLLOW, identity);
}

bool Unsupported(int error)
{
    // The errors by which the kernel or file system refuses a call or one of its flags, so that a
    // fallback is worth trying.
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

bool LinksUnsupported(int error)
{
    // The errors by which a file system refuses a hard link (EMLINK: no more links allowed; EXDEV:
    // another file system); any other failure is the operation's own.
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK ||
           error == EXDEV;
}

void Descriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

int Descriptor::release()
{
    return std::exchange(m_fd, -1);
}

FileResult Descriptor::close()
{
    const int fd = std::exchange(m_fd, -1);
    // A close interrupted by a signal counts as done, and the descriptor is given up in every
    // case, so this object does not close it again.
    return ::close(fd) == 0 || errno == EINTR ? FileResult{} : LastError();
}

bool SameFolder(const QByteArray &path, int folder)
{
    struct stat named;
    FileIdentity open;
    return sys::FstatAt(AT_FDCWD, path.constData(), &named, 0) == 0 &&
           FileStat(folder, &open).ok() && IdentityOf(named).sameFile(open);
}

FileResult OpenFolder(const QByteArray &path, Descriptor *folder)
{
    // O_PATH opens the folder as a place only: enough as the base of the *at calls, not enough to
    // list or sync it.
    folder->reset(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder->valid() ? FileResult{} : LastError();
}

FileResult OpenRegularAt(int folder, const QByteArray &name, int flags, Descriptor *fd)
{
    // O_NOFOLLOW fails a symbolic link in the last place with ELOOP, reported as kNotRegularFile;
    // O_NONBLOCK keeps a pipe from blocking the open, and the type is then judged on the
    // descriptor.
    fd->reset(sys::OpenAt(folder, name.constData(),
                          flags | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd->valid())
        return errno == ELOOP ? Errno(FileResult::kNotRegularFile) : LastError();
    FileIdentity opened;
    if (FileResult stat = FileStat(fd->get(), &opened); !stat.ok())
        return stat;
    return opened.isRegular() ? FileResult{} : Errno(FileResult::kNotRegularFile);
}

void ForEachName(int folder, const std::function<bool(const QByteArray &name)> &visit)
{
    // A folder opened only as a place has to be opened for reading to be listed.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    // fdopendir takes over `listed`, which closedir then closes; only when it fails is `listed`
    // closed here.
    DIR *dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // A visit that answers false ends the listing; a failed open lists nothing, with no error
        // reported.
        if (!visit(QByteArray(entry->d_name)))
            break;
    }
    ::closedir(dir);
}

FileResult MoveNoReplace(int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to)
{
    if (sys::RenameAt2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) ==
        0)
        return {};
    // Only a refusal of the flag leads to the fallbacks; any other failure, EEXIST among them, is
    // the answer.
    if (!Unsupported(errno))
        return LastError();
    // A second name, then the first one taken away: a link too fails on a name that exists.
    if (sys::LinkAt(fromFolder, from.constData(), toFolder, to.constData(), 0) == 0) {
        sys::UnlinkAt(fromFolder, from.constData(), 0);
        return {};
    }
    if (!LinksUnsupported(errno))
        return LastError();
    // Neither the flag nor links are offered: the name is looked for, without following a link,
    // and the plain rename is made only when it is not there.
    FileIdentity there;
    if (StatAt(toFolder, to, &there).ok())
        return Errno(EEXIST);
    if (sys::RenameAt2(fromFolder, from.constData(), toFolder, to.constData(), 0) != 0)
        return LastError();
    return {};
}

FileResult MoveToFreshName(int folder, const QByteArray &from, const QByteArray &fresh)
{
    if (sys::RenameAt2(folder, from.constData(), folder, fresh.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (!Unsupported(errno))
        return LastError();
    FileIdentity there;
    if (StatAt(folder, fresh, &there).ok())
        return Errno(EEXIST);
    if (sys::RenameAt2(folder, from.constData(), folder, fresh.constData(), 0) != 0)
        return LastError();
    return {};
}

FileResult WriteAll(int fd, const char *data, qint64 size, const PendingPass &pendingPass)
{
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    // -1 when the descriptor has no position, as on a pipe: no write-back is started then.
    qint64 offset = start < 0 ? -1 : qint64(start);
    while (size > 0) {
        // A rest shorter than a piece goes out with the piece before it: a producer's piece a
        // little over a megabyte is one write, not a megabyte and a sliver, each with its own
        // write-back and pass.
        const qint64 piece = size < 2 * kPiece ? size : kPiece;
        // With kPiece at a megabyte, 2.5 MB goes out as a piece of 1 MB and then one of 1.5 MB;
        // each piece is written whole, short writes going on from where they stopped.
        for (qint64 done = 0; done < piece;) {
            const ssize_t written = sys::Write(fd, data + done, size_t(piece - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return LastError();
            }
            // A write that took nothing would loop for ever, so it ends as EIO.
            if (written == 0)
                return Errno(EIO);
            done += written;
        }
        if (offset >= 0) {
            StartWriteBack(fd, offset, piece);
            offset += piece;
        }
        data += piece;
        size -= piece;
        if (pendingPass)
            pendingPass();
    }
    return {};
}

FileResult WriteContent(int fd, const FileContent &content, const PendingPass &pendingPass)
{
    return content.produce(
        [&](const char *data, qint64 size) { return WriteAll(fd, data, size, pendingPass); });
}

FileResult WriteContentInBlocks(int fd, const FileContent &content, qint64 block,
                                const PendingPass &pendingPass)
{
    // What a piece leaves of a block waits for the next piece.
    QByteArray rest;
    rest.reserve(block);
    // For a block of 4096, a first piece of 10000 writes 8192 and keeps 1808; a second piece of
    // 5000 gives 2288 to fill the block, which is written, and keeps its last 2712.
    const FileResult produced = content.produce([&](const char *data, qint64 size) {
        if (!rest.isEmpty()) {
            const qint64 taken = std::min(size, block - rest.size());
            rest.append(data, taken);
            data += taken;
            size -= taken;
            if (rest.size() < block)
                return FileResult{};
            // A completed block is written with no pending pass; passes run only while whole
            // blocks are written.
            if (FileResult written = WriteAll(fd, rest.constData(), rest.size(), {}); !written.ok())
                return written;
            rest.clear();
        }
        const qint64 whole = size / block * block;
        if (FileResult written = WriteAll(fd, data, whole, pendingPass); !written.ok())
            return written;
        rest.append(data + whole, size - whole);
        return FileResult{};
    });
    // After a failure the rest is dropped; otherwise the last part, shorter than a block, is
    // written as it is.
    if (!produced.ok() || rest.isEmpty())
        return produced;
    return WriteAll(fd, rest.constData(), rest.size(), pendingPass);
}

FileResult ReadSome(int fd, char *data, qint64 size, qint64 *got)
{
    *got = 0;
    while (*got < size) {
        const ssize_t read = ::read(fd, data + *got, size_t(size - *got));
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        if (read == 0)
            break;
        *got += read;
    }
    return {};
}

FileResult ReadAllFrom(int fd, qint64 expectedSize, QByteArray *bytes,
                       const PendingPass &pendingPass)
{
    // One byte more than expected, so that a file that grew is noticed at once.
    bytes->resize(std::max<qint64>(expectedSize, 0) + 1);
    AdviseLargePages(bytes->data(), bytes->size());
    qint64 used = 0;
    for (;;) {
        // A full buffer doubles: with an expected size of 100, the 101-byte buffer becomes 202
        // once 101 bytes are in.
        if (used == bytes->size())
            bytes->resize(bytes->size() * 2);
        qint64 got = 0;
        const qint64 want = std::min<qint64>(bytes->size() - used, kPiece);
        if (FileResult read = ReadSome(fd, bytes->data() + used, want, &got); !read.ok())
            return read;
        used += got;
        if (pendingPass)
            pendingPass();
        // A read shorter than asked for means the end was reached; a full one goes on, even when
        // it exactly ended the file, until a read gives less.
        if (got < want)
            break;
    }
    bytes->resize(used);
    return {};
}

bool HoldsContent(int fd, const FileContent &content, const PendingPass &pendingPass)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    QByteArray piece;
    const FileResult same = content.produce([&](const char *data, qint64 size) {
        piece.resize(size);
        qint64 got = 0;
        if (FileResult read = ReadSome(fd, piece.data(), size, &got); !read.ok())
            return read;
        if (pendingPass)
            pendingPass();
        // EIO here only marks a difference or a short read; it stops the producer and is never
        // reported.
        return got == size && std::memcmp(piece.constData(), data, size_t(size)) == 0 ? FileResult{}
                                                                                      : Errno(EIO);
    });
    char more = 0;
    qint64 got = 0;
    // One more read must find the end: a file longer than the content is not the same.
    return same.ok() && ReadSome(fd, &more, 1, &got).ok() && got == 0;
}

bool HoldsBytes(int fd, const QByteArray &bytes, const PendingPass &pendingPass)
{
    return HoldsContent(fd, FileContent::of(bytes), pendingPass);
}

FileResult Sync(int fd)
{
    return sys::Fsync(fd) == 0 ? FileResult{} : LastError();
}

void SyncFolder(int folder)
{
    // A folder opened only as a place has to be opened for reading to be synced.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    sys::Fsync(fd);
    ::close(fd);
}

bool RestoreMode(int fd, const FileIdentity &before)
{
    FileIdentity now;
    if (!FileStat(fd, &now).ok())
        return false;
    // 07777 keeps the permission bits and the set-user-ID, set-group-ID and sticky bits, leaving
    // out the type; fchmod is called only when they differ.
    if ((now.mode & 07777) == (before.mode & 07777))
        return true;
    return sys::Fchmod(fd, mode_t(before.mode & 07777)) == 0;
}

bool RestoreTime(int fd, const FileIdentity &before)
{
    // UTIME_OMIT leaves the access time as it is; only the modification time is put back, and the
    // status change time moves on regardless.
    const struct timespec times[2] = {
        {0, UTIME_OMIT}, {time_t(before.modifiedSeconds), long(before.modifiedNanoseconds)}};
    return ::futimens(fd, times) == 0;
}

mode_t CurrentUmask()
{
    // umask can only be read by setting it, so it is set to 0 and at once put back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace lumivu::file_primitives
