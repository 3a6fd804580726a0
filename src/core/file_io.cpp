#include "core/file_io.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace lumivu
{

namespace
{

file_io_testing::WriteFunction g_write = &::write;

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
    FileResult create(const QString &folder)
    {
        m_path = Native(folder) + "/.lumivu-XXXXXX";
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
        const ssize_t written = g_write(fd, data, size_t(std::min(size, kPiece)));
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

// Syncing the folder makes a new name as durable as the file's bytes; file systems that cannot
// sync a folder still keep the name, so a failure here is not one of the write.
void SyncFolder(const QByteArray &folder)
{
    Descriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// Gives the new file the permissions and, where the system allows it, the owner and group of
// `attributes`. True when the owner and group are those.
bool ApplyAttributes(int fd, const FileIdentity &attributes)
{
    if (::fchown(fd, uid_t(attributes.ownerId), gid_t(attributes.groupId)) != 0)
        ::fchown(fd, uid_t(-1), gid_t(attributes.groupId));
    // After the owner: a change of owner clears the set-id bits.
    ::fchmod(fd, mode_t(attributes.mode & 07777));
    FileIdentity now;
    return FileStat(fd, &now).ok() && now.ownerId == attributes.ownerId &&
           now.groupId == attributes.groupId;
}

// Writes, syncs and checks that the file holds exactly the bytes.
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
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

FileResult WriteNewFile(const QByteArray &target, const QByteArray &bytes)
{
    TemporaryFile temporary;
    if (FileResult made = temporary.create(QFile::decodeName(FolderOf(target))); !made.ok())
        return made;
    ::fchmod(temporary.fd(), 0666 & ~CurrentUmask());
    if (FileResult written = WriteWhole(temporary.fd(), bytes); !written.ok())
        return written;
    if (FileResult closed = temporary.close(); !closed.ok())
        return closed;
    if (::rename(temporary.path().constData(), target.constData()) != 0)
        return LastError();
    temporary.renamed();
    SyncFolder(FolderOf(target));
    return {};
}

// The old content back after a failed in-place write; true when it is there again.
bool PutBack(int fd, const QByteArray &old)
{
    return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, old.constData(), old.size()).ok() &&
           ::ftruncate(fd, old.size()) == 0 && ::fsync(fd) == 0;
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
    if (const int error = ::posix_fallocate(fd.get(), 0, std::max<qint64>(bytes.size(), 1));
        error != 0 && error != EOPNOTSUPP && error != EINVAL) {
        result.status = Errno(error);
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
        result.damaged = !PutBack(fd.get(), old);
    else if (FileResult closed = fd.close(); !closed.ok())
        result.status = closed;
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
    const QByteArray nativeFolder = Native(folder);
    const auto candidate = [&](qint64 k) { return baseName + QString::number(k); };
    const auto nativePath = [&](qint64 k) { return nativeFolder + '/' + Native(candidate(k)); };

    TemporaryFile temporary;
    if (FileResult made = temporary.create(folder); !made.ok())
        return made;
    ApplyAttributes(temporary.fd(), attributes);
    if (FileResult written = WriteWhole(temporary.fd(), bytes); !written.ok())
        return written;
    if (FileResult closed = temporary.close(); !closed.ok())
        return closed;

    // A link fails on a name that exists, whoever made it and when: the next number is tried.
    for (qint64 k = first;; ++k) {
        if (::link(temporary.path().constData(), nativePath(k).constData()) == 0) {
            *claimedName = candidate(k);
            SyncFolder(nativeFolder);
            return {};
        }
        if (errno == EEXIST)
            continue;
        if (!LinksUnsupported(errno))
            return LastError();
        break;
    }
    // Without links, the name is claimed by creating it exclusively and the bytes written again;
    // a failed write takes the name back, so no partial file stays under it.
    for (qint64 k = first;; ++k) {
        const QByteArray path = nativePath(k);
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
        *claimedName = candidate(k);
        SyncFolder(nativeFolder);
        return {};
    }
}

ReplaceResult ReplaceFileContents(const QString &path, const QByteArray &bytes,
                                  const FileIdentity *expected)
{
    ReplaceResult result;
    // Through a link to its target: the link stays a link.
    QByteArray target = Native(path);
    struct stat st;
    if (::lstat(target.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(target.constData(), resolved) == nullptr) {
            result.status = LastError();
            return result;
        }
        target = resolved;
    }

    if (::stat(target.constData(), &st) != 0) {
        if (errno != ENOENT || expected != nullptr) {
            result.changedMeanwhile = errno == ENOENT;
            result.status = result.changedMeanwhile ? FileResult{} : LastError();
            return result;
        }
        result.mode = ReplaceMode::NewFile;
        result.status = WriteNewFile(target, bytes);
        return result;
    }
    const FileIdentity before = IdentityOf(st);
    if (S_ISDIR(st.st_mode)) {
        result.status = Errno(EISDIR);
        return result;
    }
    if (expected != nullptr && !before.sameVersion(*expected)) {
        result.changedMeanwhile = true;
        return result;
    }
    if (before.linkCount > 1)
        return WriteInPlace(target, bytes, before);

    TemporaryFile temporary;
    // A folder where no new file can be made, or a new file that cannot be given the old one's
    // owner and group: the file is written over instead.
    if (!temporary.create(QFile::decodeName(FolderOf(target))).ok() ||
        !ApplyAttributes(temporary.fd(), before)) {
        return WriteInPlace(target, bytes, before);
    }
    result.mode = ReplaceMode::Swapped;
    if (result.status = WriteWhole(temporary.fd(), bytes); !result.status.ok())
        return result;
    if (result.status = temporary.close(); !result.status.ok())
        return result;
    // The last look before the swap: the file must still be the one the bytes were made from.
    if (::stat(target.constData(), &st) != 0 || !IdentityOf(st).sameVersion(before)) {
        result.changedMeanwhile = true;
        return result;
    }
    if (::rename(temporary.path().constData(), target.constData()) != 0) {
        result.status = LastError();
        return result;
    }
    temporary.renamed();
    SyncFolder(FolderOf(target));
    return result;
}

namespace file_io_testing
{
WriteFunction SetWriteFunction(WriteFunction function)
{
    const WriteFunction previous = g_write;
    g_write = function != nullptr ? function : &::write;
    return previous;
}
} // namespace file_io_testing

} // namespace lumivu
