#include "core/file_io.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace lumivu
{

namespace
{

file_io_testing::SystemCalls g_calls;

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

FileResult Errno(int error)
{
    return FileResult{error};
}

FileResult LastError()
{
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
    identity.mode = quint32(st.st_mode);
    identity.ownerId = quint32(st.st_uid);
    identity.groupId = quint32(st.st_gid);
    identity.linkCount = quint64(st.st_nlink);
    return identity;
}

FileResult FileStat(int fd, FileIdentity *identity)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return LastError();
    *identity = IdentityOf(st);
    return {};
}

// Closes on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closing can report a failed write-back on some file systems: it counts as a write error.
    FileResult close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 || errno == EINTR ? FileResult{} : LastError();
    }

private:
    int m_fd;
};

// A temporary file in a folder, removed unless kept.
class TemporaryFile
{
public:
    FileResult create(const QByteArray &folder)
    {
        m_path = folder + "/.lumivu-XXXXXX";
        m_fd.reset(::mkostemp(m_path.data(), O_CLOEXEC));
        if (!m_fd.valid()) {
            const FileResult failure = LastError();
            m_path.clear();
            return failure;
        }
        return {};
    }
    ~TemporaryFile()
    {
        m_fd.reset();
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }

    int fd() const { return m_fd.get(); }
    const QByteArray &path() const { return m_path; }
    // The file now lives under another name: nothing to remove.
    void renamed() { m_path.clear(); }
    FileResult close() { return m_fd.close(); }

private:
    QByteArray m_path;
    Descriptor m_fd;
};

// Every byte or the system's reason: a write that stops short (a disk that fills up) is
// continued, so that the next one reports why.
FileResult WriteAll(int fd, const char *data, qint64 size)
{
    // Pieces of a modest size: the page cache takes them faster than one huge write.
    constexpr qint64 kPiece = 1 << 20;
    while (size > 0) {
        const ssize_t written = g_calls.write(fd, data, size_t(std::min(size, kPiece)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        if (written == 0)
            return Errno(EIO);
        data += written;
        size -= written;
    }
    return {};
}

FileResult ReadAllFrom(int fd, qint64 expectedSize, QByteArray *bytes)
{
    // One byte more than expected, so that a file that grew is noticed at once.
    bytes->resize(std::max<qint64>(expectedSize, 0) + 1);
    AdviseLargePages(bytes->data(), bytes->size());
    qint64 used = 0;
    for (;;) {
        if (used == bytes->size())
            bytes->resize(bytes->size() * 2);
        const ssize_t got = ::read(fd, bytes->data() + used, size_t(bytes->size() - used));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        if (got == 0)
            break;
        used += got;
    }
    bytes->resize(used);
    return {};
}

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// Gives the new file the permissions and, where the system allows it, the owner and group of
// `attributes`. True when it has all of them.
bool ApplyAttributes(int fd, const FileIdentity &attributes)
{
    if (::fchown(fd, uid_t(attributes.ownerId), gid_t(attributes.groupId)) != 0)
        ::fchown(fd, uid_t(-1), gid_t(attributes.groupId));
    // After the owner: a change of owner clears the set-id bits.
    ::fchmod(fd, mode_t(attributes.mode & 07777));
    FileIdentity now;
    return FileStat(fd, &now).ok() && now.ownerId == attributes.ownerId &&
           now.groupId == attributes.groupId && (now.mode & 07777) == (attributes.mode & 07777);
}

// Writes, syncs and checks that the file holds exactly the bytes. The bytes are on the disk before
// any name points at them; the folder is not synced after a rename or a link, so a crash can at
// worst undo the change of name and leave the old file where it was, never a partial one.
FileResult WriteWhole(int fd, const QByteArray &bytes)
{
    if (FileResult written = WriteAll(fd, bytes.constData(), bytes.size()); !written.ok())
        return written;
    if (::fsync(fd) != 0)
        return LastError();
    FileIdentity now;
    if (FileResult stat = FileStat(fd, &now); !stat.ok())
        return stat;
    return now.size == bytes.size() ? FileResult{} : Errno(EIO);
}

// Names that no hard link can be made under: the file system has no links, or forbids them.
bool LinksUnsupported(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK ||
           error == EXDEV;
}

// Gives `existing` (a path; with AT_SYMLINK_FOLLOW in flags, also an open file's
// "/proc/self/fd/N") the name "<baseName><k>" in folder, k counting up from `first` past every
// name that exists by then: a link fails on a name that exists, whoever made it and when, so no
// name is ever replaced.
FileResult LinkUnderFreeName(const QByteArray &existing, int flags, const QByteArray &folder,
                             const QString &baseName, qint64 first, QString *claimedName)
{
    for (qint64 k = first;; ++k) {
        const QString candidate = baseName + QString::number(k);
        const QByteArray path = folder + '/' + Native(candidate);
        if (g_calls.linkat(AT_FDCWD, existing.constData(), AT_FDCWD, path.constData(), flags) ==
            0) {
            *claimedName = candidate;
            return {};
        }
        if (errno != EEXIST)
            return LastError();
    }
}

// Writes `bytes` as a complete new file and names it "<baseName><k>" as LinkUnderFreeName does;
// without links, the name is claimed by creating it exclusively and the bytes are written there,
// a failed write taking the name back, so that no partial file stays under it.
FileResult CopyUnderFreeName(const QByteArray &folder, const QString &baseName, qint64 first,
                             const QByteArray &bytes, const FileIdentity &attributes,
                             QString *claimedName)
{
    TemporaryFile temporary;
    if (FileResult made = temporary.create(folder); !made.ok())
        return made;
    ApplyAttributes(temporary.fd(), attributes);
    if (FileResult written = WriteWhole(temporary.fd(), bytes); !written.ok())
        return written;
    if (FileResult closed = temporary.close(); !closed.ok())
        return closed;
    const FileResult linked =
        LinkUnderFreeName(temporary.path(), 0, folder, baseName, first, claimedName);
    if (linked.ok() || !LinksUnsupported(linked.error))
        return linked;

    for (qint64 k = first;; ++k) {
        const QString candidate = baseName + QString::number(k);
        const QByteArray path = folder + '/' + Native(candidate);
        Descriptor fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return LastError();
        }
        ApplyAttributes(fd.get(), attributes);
        FileResult written = WriteWhole(fd.get(), bytes);
        if (written.ok())
            written = fd.close();
        if (!written.ok()) {
            ::unlink(path.constData());
            return written;
        }
        *claimedName = candidate;
        return {};
    }
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A complete new file at target, where there was none; EEXIST when one appeared meanwhile.
FileResult WriteNewFile(const QByteArray &target, const QByteArray &bytes)
{
    TemporaryFile temporary;
    if (FileResult made = temporary.create(FolderOf(target)); !made.ok())
        return made;
    ::fchmod(temporary.fd(), 0666 & ~CurrentUmask());
    if (FileResult written = WriteWhole(temporary.fd(), bytes); !written.ok())
        return written;
    if (FileResult closed = temporary.close(); !closed.ok())
        return closed;
    // A link takes the name only if it is still free; without links, the rename is the best there
    // is.
    if (g_calls.linkat(AT_FDCWD, temporary.path().constData(), AT_FDCWD, target.constData(), 0) ==
        0)
        return {};
    if (!LinksUnsupported(errno))
        return LastError();
    if (::rename(temporary.path().constData(), target.constData()) != 0)
        return LastError();
    temporary.renamed();
    return {};
}

// The file's modification time as it was before.
bool RestoreTime(int fd, const FileIdentity &before)
{
    const struct timespec times[2] = {
        {0, UTIME_OMIT}, {time_t(before.modifiedSeconds), long(before.modifiedNanoseconds)}};
    return ::futimens(fd, times) == 0;
}

// The old content and time back after a failed in-place write; true when they are there again.
bool PutBack(int fd, const QByteArray &old, const FileIdentity &before)
{
    return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, old.constData(), old.size()).ok() &&
           ::ftruncate(fd, old.size()) == 0 && RestoreTime(fd, before) && ::fsync(fd) == 0;
}

ReplaceResult WriteInPlace(const QByteArray &target, const QByteArray &bytes,
                           const FileIdentity &before)
{
    ReplaceResult result;
    result.mode = ReplaceMode::InPlace;
    Descriptor fd(::open(target.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        result.status = LastError();
        return result;
    }
    FileIdentity opened;
    if (result.status = FileStat(fd.get(), &opened); !result.status.ok())
        return result;
    if (!opened.sameVersion(before)) {
        result.changedMeanwhile = true;
        return result;
    }
    QByteArray old;
    if (result.status = ReadAllFrom(fd.get(), opened.size, &old); !result.status.ok())
        return result;
    // Room for the whole new content first, so that a full disk fails before anything changes.
    // The room is taken without changing the file's size, so a refusal leaves the file as it was.
    if (g_calls.fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, std::max<qint64>(bytes.size(), 1)) !=
            0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        result.status = LastError();
        // Gives back what was taken beyond the end, and the time that this touches.
        ::ftruncate(fd.get(), opened.size);
        RestoreTime(fd.get(), opened);
        return result;
    }
    result.status = ::lseek(fd.get(), 0, SEEK_SET) == 0 ? FileResult{} : LastError();
    if (result.status.ok())
        result.status = WriteAll(fd.get(), bytes.constData(), bytes.size());
    if (result.status.ok() && ::ftruncate(fd.get(), bytes.size()) != 0)
        result.status = LastError();
    if (result.status.ok() && ::fsync(fd.get()) != 0)
        result.status = LastError();
    if (result.status.ok()) {
        // Read back: what the file now holds is what was meant.
        QByteArray check;
        result.status = ::lseek(fd.get(), 0, SEEK_SET) == 0 ? FileResult{} : LastError();
        if (result.status.ok())
            result.status = ReadAllFrom(fd.get(), bytes.size(), &check);
        if (result.status.ok() && check != bytes)
            result.status = Errno(EIO);
    }
    if (!result.status.ok())
        result.damaged = !PutBack(fd.get(), old, opened);
    else if (FileResult closed = fd.close(); !closed.ok())
        result.status = closed;
    return result;
}

// The file that path names, through a symbolic link its target, and how it stands now. A path
// that names nothing gives ENOENT, with target set all the same (for a dangling link, the place it
// points to). Anything but a regular file is refused: it is no file to write.
FileResult FindTarget(const QString &path, QByteArray *target, FileIdentity *identity)
{
    *target = Native(path);
    struct stat st;
    if (::lstat(target->constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(target->constData(), resolved) != nullptr) {
            *target = resolved;
        } else if (errno == ENOENT) {
            const ssize_t length = ::readlink(target->constData(), resolved, sizeof resolved);
            if (length <= 0 || length == ssize_t(sizeof resolved))
                return Errno(ENOENT);
            const QByteArray pointsTo(resolved, length);
            *target = pointsTo.startsWith('/') ? pointsTo : FolderOf(*target) + '/' + pointsTo;
        } else {
            return LastError();
        }
    }
    if (::stat(target->constData(), &st) != 0)
        return LastError();
    if (S_ISDIR(st.st_mode))
        return Errno(EISDIR);
    if (!S_ISREG(st.st_mode))
        return Errno(FileResult::kNotRegularFile);
    *identity = IdentityOf(st);
    return {};
}

enum class Swap { Ready, NotPossible, Failed };

// Writes the new content to a new file beside target, with the old one's permissions, owner and
// group, ready to take its place. Not possible where that would not keep everything: a file with
// more names than one, a folder where no new file can be made, an owner or group that a new file
// cannot be given.
Swap PrepareSwap(const QByteArray &target, const QByteArray &bytes, const FileIdentity &before,
                 TemporaryFile &temporary, FileResult *failure)
{
    if (before.linkCount > 1 || !temporary.create(FolderOf(target)).ok() ||
        !ApplyAttributes(temporary.fd(), before))
        return Swap::NotPossible;
    if (*failure = WriteWhole(temporary.fd(), bytes); !failure->ok())
        return Swap::Failed;
    if (*failure = temporary.close(); !failure->ok())
        return Swap::Failed;
    return Swap::Ready;
}

// The last look before the swap: the file must still be the one the new content was made from.
ReplaceResult CommitSwap(TemporaryFile &temporary, const QByteArray &target,
                         const FileIdentity &before)
{
    ReplaceResult result;
    result.mode = ReplaceMode::Swapped;
    struct stat st;
    if (::stat(target.constData(), &st) != 0 || !IdentityOf(st).sameVersion(before)) {
        result.changedMeanwhile = true;
        return result;
    }
    if (::rename(temporary.path().constData(), target.constData()) != 0) {
        result.status = LastError();
        return result;
    }
    temporary.renamed();
    return result;
}

} // namespace

QString FileResult::reason() const
{
    if (error == 0)
        return QString();
    if (error == kNotRegularFile)
        return QStringLiteral("not a regular file");
    return qt_error_string(error);
}

bool FileIdentity::isRegular() const
{
    return S_ISREG(mode);
}

bool FileIdentity::sameVersion(const FileIdentity &other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds;
}

FileResult StatFile(const QString &path, FileIdentity *identity)
{
    struct stat st;
    if (::stat(Native(path).constData(), &st) != 0)
        return LastError();
    *identity = IdentityOf(st);
    return {};
}

FileResult ReadRegularFile(const QString &path, QByteArray *bytes, FileIdentity *identity)
{
    FileIdentity named;
    if (FileResult found = StatFile(path, &named); !found.ok())
        return found;
    if (!named.isRegular())
        return Errno(FileResult::kNotRegularFile);
    // Without blocking: if a pipe took the file's place since, opening it must not wait for a
    // writer.
    Descriptor fd(::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return LastError();
    FileIdentity before;
    if (FileResult stat = FileStat(fd.get(), &before); !stat.ok())
        return stat;
    if (!before.isRegular())
        return Errno(FileResult::kNotRegularFile);
    if (FileResult read = ReadAllFrom(fd.get(), before.size, bytes); !read.ok())
        return read;
    if (FileResult stat = FileStat(fd.get(), identity); !stat.ok())
        return stat;
    // Written to while it was read: the bytes are no version of the file, so they get an
    // identity that no file has, and a later comparison reports the change.
    if (!identity->sameVersion(before) || identity->size != bytes->size()) {
        identity->device = 0;
        identity->inode = 0;
    }
    return {};
}

FileResult WriteNewFileUnderFreeName(const QString &folder, const QString &baseName, qint64 first,
                                     const QByteArray &bytes, const FileIdentity &attributes,
                                     QString *claimedName)
{
    return CopyUnderFreeName(Native(folder), baseName, first, bytes, attributes, claimedName);
}

ReplaceResult ReplaceFileContents(const QString &path, const QByteArray &bytes,
                                  const FileIdentity *expected)
{
    ReplaceResult result;
    QByteArray target;
    FileIdentity before;
    // A file that appears while a new one is written is then replaced as any other.
    for (int attempt = 0; attempt < 2; ++attempt) {
        result.status = FindTarget(path, &target, &before);
        if (result.status.error != ENOENT)
            break;
        if (expected != nullptr) {
            result.status = {};
            result.changedMeanwhile = true;
            return result;
        }
        result.mode = ReplaceMode::NewFile;
        result.status = WriteNewFile(target, bytes);
        if (result.status.error != EEXIST)
            return result;
    }
    if (!result.status.ok())
        return result;
    if (expected != nullptr && !before.sameVersion(*expected)) {
        result.changedMeanwhile = true;
        return result;
    }
    TemporaryFile temporary;
    switch (PrepareSwap(target, bytes, before, temporary, &result.status)) {
    case Swap::NotPossible:
        return WriteInPlace(target, bytes, before);
    case Swap::Failed:
        result.mode = ReplaceMode::Swapped;
        return result;
    case Swap::Ready:
        break;
    }
    return CommitSwap(temporary, target, before);
}

BackupAndReplaceResult BackUpAndReplace(const QString &path, const QByteArray &old,
                                        const QByteArray &bytes, const FileIdentity &expected,
                                        const QString &backupFolder, const QString &backupBase,
                                        qint64 first)
{
    BackupAndReplaceResult result;
    ReplaceResult &replace = result.replace;
    const QByteArray folder = Native(backupFolder);
    QByteArray target;
    FileIdentity before;
    replace.status = FindTarget(path, &target, &before);
    if (replace.status.error == ENOENT || replace.status.error == FileResult::kNotRegularFile ||
        (replace.status.ok() && !before.sameVersion(expected))) {
        replace.status = {};
        replace.changedMeanwhile = true;
        return result;
    }
    if (!replace.status.ok())
        return result;
    const auto copyBackup = [&] {
        result.backup =
            CopyUnderFreeName(folder, backupBase, first, old, before, &result.backupName);
        return result.backup.ok();
    };

    TemporaryFile temporary;
    switch (PrepareSwap(target, bytes, before, temporary, &replace.status)) {
    case Swap::NotPossible:
        if (copyBackup())
            replace = WriteInPlace(target, bytes, before);
        return result;
    case Swap::Failed:
        replace.mode = ReplaceMode::Swapped;
        return result;
    case Swap::Ready:
        break;
    }

    // The old file itself takes the backup name, so it is kept whole without a copy: once the new
    // file has taken its place, the backup name is the only one it has. It is linked through a
    // descriptor of the very file checked, so the name can hold no other.
    Descriptor page(::open(target.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    FileIdentity opened;
    if (!page.valid() || !FileStat(page.get(), &opened).ok() || !opened.sameVersion(expected)) {
        replace.changedMeanwhile = true;
        return result;
    }
    const QByteArray openFile = "/proc/self/fd/" + QByteArray::number(page.get());
    bool linked = true;
    result.backup = LinkUnderFreeName(openFile, AT_SYMLINK_FOLLOW, folder, backupBase, first,
                                      &result.backupName);
    // Without links (or without /proc to link an open file by), the backup is a copy.
    if (!result.backup.ok() &&
        (LinksUnsupported(result.backup.error) || result.backup.error == ENOENT)) {
        linked = false;
        copyBackup();
    }
    if (!result.backup.ok())
        return result;

    replace = CommitSwap(temporary, target, before);
    if (linked && (replace.changedMeanwhile || !replace.status.ok())) {
        // Not replaced: if the page is still the linked file (written to in place meanwhile),
        // the backup name is only a second name of the page as it now is, and is taken away.
        FileIdentity backup;
        FileIdentity now;
        const QByteArray backupPath = folder + '/' + Native(result.backupName);
        if (StatFile(QFile::decodeName(backupPath), &backup).ok() &&
            StatFile(QFile::decodeName(target), &now).ok() && backup.inode == now.inode &&
            backup.device == now.device && backup.inode == opened.inode) {
            ::unlink(backupPath.constData());
            result.backupName.clear();
        }
    }
    return result;
}

void AdviseLargePages(char *data, qsizetype size)
{
#if defined(MADV_HUGEPAGE)
    constexpr quintptr kLargePage = 2 * 1024 * 1024;
    if (size < qsizetype(4 * kLargePage))
        return;
    const quintptr first = (quintptr(data) + kLargePage - 1) & ~(kLargePage - 1);
    const quintptr last = (quintptr(data) + quintptr(size)) & ~(kLargePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

namespace file_io_testing
{
SystemCalls SetSystemCalls(const SystemCalls &calls)
{
    const SystemCalls previous = g_calls;
    g_calls = calls;
    return previous;
}
} // namespace file_io_testing

} // namespace lumivu
