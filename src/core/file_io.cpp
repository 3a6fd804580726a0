#include "core/file_io.h"

#include "core/system_calls.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>

// Left as known limits of every operation here: another program that writes a file in place at
// the very moment it is read (the torn read cannot be seen) or written in place; and the access
// control lists and extended attributes of a file that a new file replaces, which do not pass to
// the new one.
namespace lumivu
{

namespace
{

namespace sys = system_calls;

// Reads and writes go in pieces of this size, with a pending-event pass after each.
constexpr qint64 kPiece = 1 << 20;

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

FileResult Errno(int error)
{
    return FileResult(error);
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
    if (::fstat(fd, &st) != 0)
        return LastError();
    *identity = IdentityOf(st);
    return {};
}

// What `name` in folder is itself, a link not followed.
FileResult StatAt(int folder, const QByteArray &name, FileIdentity *identity)
{
    struct stat st;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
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
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0 || errno == EINTR ? FileResult{} : LastError();
    }

private:
    int m_fd;
};

// A folder to name files in, whatever becomes of its path meanwhile.
FileResult OpenFolder(const QByteArray &path, Descriptor *folder)
{
    folder->reset(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder->valid() ? FileResult{} : LastError();
}

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray LeafOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Every byte or the system's reason: a write that stops short (a disk that fills up) is
// continued, so that the next one reports why.
FileResult WriteAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = sys::Write(fd, data, size_t(std::min(size, kPiece)));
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

// Reads up to size bytes, fewer only at the end of the file.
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
        if (used == bytes->size())
            bytes->resize(bytes->size() * 2);
        qint64 got = 0;
        const qint64 want = std::min<qint64>(bytes->size() - used, kPiece);
        if (FileResult read = ReadSome(fd, bytes->data() + used, want, &got); !read.ok())
            return read;
        used += got;
        if (pendingPass)
            pendingPass();
        if (got < want)
            break;
    }
    bytes->resize(used);
    return {};
}

FileResult WriteContent(int fd, const FileContent &content, const PendingPass &pendingPass)
{
    return content.produce([&](const char *data, qint64 size) {
        FileResult written = WriteAll(fd, data, size);
        if (written.ok() && pendingPass)
            pendingPass();
        return written;
    });
}

// True when the file from its start holds exactly the content.
FileResult VerifyContent(int fd, const FileContent &content, const PendingPass &pendingPass)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return LastError();
    QByteArray piece;
    FileResult same = content.produce([&](const char *data, qint64 size) {
        piece.resize(size);
        qint64 got = 0;
        if (FileResult read = ReadSome(fd, piece.data(), size, &got); !read.ok())
            return read;
        if (pendingPass)
            pendingPass();
        return got == size && std::memcmp(piece.constData(), data, size_t(size)) == 0 ? FileResult{}
                                                                                      : Errno(EIO);
    });
    char more = 0;
    qint64 got = 0;
    if (same.ok() && (same = ReadSome(fd, &more, 1, &got)).ok() && got != 0)
        same = Errno(EIO);
    return same;
}

// A flag or a call that the file system does not offer.
bool Unsupported(int error)
{
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

// Names that no hard link can be made under: the file system has no links, or forbids them.
bool LinksUnsupported(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK ||
           error == EXDEV;
}

// A name that no one else picks: hidden, random, and telling whose file it stands for, so that
// what a kill leaves behind can be recognised.
QByteArray HiddenName(const QByteArray &forName = {})
{
    const QByteArray prefix = forName.isEmpty() ? QByteArray() : "." + forName.left(200);
    return prefix + ".lumivu-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// A new file in a folder, complete before it takes a name. Its content is written while it has no
// name at all, where the file system allows it, so that a kill at any moment leaves nothing
// behind; elsewhere it has a hidden temporary name until then. A name it took that is not kept is
// taken away again, once it is seen to still hold this very file.
class StagedFile
{
public:
    StagedFile() = default;
    ~StagedFile() { withdraw(); }
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    FileResult create(int folder)
    {
        m_fd.reset(sys::OpenAt(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!m_fd.valid()) {
            // Without unnamed files (EISDIR from a system that does not know the flag): a hidden
            // name. A kill before the file is complete leaves it behind there.
            if (!Unsupported(errno) && errno != EISDIR)
                return LastError();
            for (;;) {
                const QByteArray name = HiddenName();
                m_fd.reset(sys::OpenAt(folder, name.constData(),
                                       O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
                if (m_fd.valid()) {
                    m_folder = folder;
                    m_name = name;
                    break;
                }
                if (errno != EEXIST)
                    return LastError();
            }
        }
        return FileStat(m_fd.get(), &m_self);
    }

    int fd() const { return m_fd.get(); }

    // The owner and group of `attributes`, where the system allows it; true when it has both.
    bool giveOwner(const FileIdentity &attributes)
    {
        if (sys::Fchown(fd(), uid_t(attributes.ownerId), gid_t(attributes.groupId)) != 0)
            sys::Fchown(fd(), uid_t(-1), gid_t(attributes.groupId));
        FileIdentity now;
        return FileStat(fd(), &now).ok() && now.ownerId == attributes.ownerId &&
               now.groupId == attributes.groupId;
    }

    // Writes the content, then gives the permission bits (after the data: writing clears the
    // set-user-ID and set-group-ID bits), syncs, and checks the size. The bytes are on the disk
    // before any name points at them; the folder is not synced after a change of name, so a crash
    // can at worst undo that change, never leave a partial file under a name.
    FileResult fill(const FileContent &content, quint32 mode, const PendingPass &pendingPass)
    {
        if (FileResult written = WriteContent(fd(), content, pendingPass); !written.ok())
            return written;
        sys::Fchmod(fd(), mode_t(mode & 07777));
        if (sys::Fsync(fd()) != 0)
            return LastError();
        FileIdentity now;
        if (FileResult stat = FileStat(fd(), &now); !stat.ok())
            return stat;
        return now.size == content.size() ? FileResult{} : Errno(EIO);
    }

    // Gives the file `name` in folder, never replacing one: EEXIST when the name is taken.
    FileResult claim(int folder, const QByteArray &name)
    {
        FileResult claimed = m_name.isEmpty() ? linkUnnamed(folder, name) : rename(folder, name);
        if (claimed.ok()) {
            m_folder = folder;
            m_name = name;
        }
        return claimed;
    }

    // Gives the file the first free name "<base><k>" from k = first on.
    FileResult claimFree(int folder, const QString &base, qint64 first, QString *claimed)
    {
        for (qint64 k = first;; ++k) {
            const QString candidate = base + QString::number(k);
            const FileResult taken = claim(folder, Native(candidate));
            if (taken.ok())
                *claimed = candidate;
            if (taken.error() != EEXIST)
                return taken;
        }
    }

    // Gives the file a hidden name of its own, beside the file named `forName`.
    FileResult claimHidden(int folder, const QByteArray &forName)
    {
        for (;;) {
            const FileResult taken = claim(folder, HiddenName(forName));
            if (taken.error() != EEXIST)
                return taken;
        }
    }

    // Moves the file from its name to another, which is replaced if it exists.
    FileResult move(int folder, const QByteArray &name)
    {
        if (sys::RenameAt2(m_folder, m_name.constData(), folder, name.constData(), 0) != 0)
            return LastError();
        m_folder = folder;
        m_name = name;
        return {};
    }

    const QByteArray &name() const { return m_name; }

    // True when `name` in folder is this file.
    bool isAt(int folder, const QByteArray &name) const
    {
        FileIdentity there;
        return StatAt(folder, name, &there).ok() && there.sameFile(m_self);
    }

    // The name it took is its own for good: never taken away.
    void keep() { m_name.clear(); }

    // Takes the name away, if it still holds this file.
    void withdraw()
    {
        if (!m_name.isEmpty() && isAt(m_folder, m_name))
            sys::UnlinkAt(m_folder, m_name.constData(), 0);
        m_name.clear();
    }

private:
    FileResult linkUnnamed(int folder, const QByteArray &name)
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd());
        if (sys::LinkAt(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) ==
            0)
            return {};
        // Without /proc, a process with the right to do so names the descriptor itself.
        if (errno == ENOENT && sys::LinkAt(fd(), "", folder, name.constData(), AT_EMPTY_PATH) == 0)
            return {};
        return LastError();
    }

    // From the hidden name to the final one, never replacing.
    FileResult rename(int folder, const QByteArray &name)
    {
        if (sys::RenameAt2(m_folder, m_name.constData(), folder, name.constData(),
                           RENAME_NOREPLACE) == 0)
            return {};
        if (!Unsupported(errno))
            return LastError();
        // A second name, then the first one taken away: a link too fails on a name that exists.
        if (sys::LinkAt(m_folder, m_name.constData(), folder, name.constData(), 0) == 0) {
            sys::UnlinkAt(m_folder, m_name.constData(), 0);
            return {};
        }
        if (!LinksUnsupported(errno))
            return LastError();
        // A file system with neither: a name that appears between this look and the rename is
        // replaced.
        FileIdentity there;
        if (StatAt(folder, name, &there).ok())
            return Errno(EEXIST);
        if (sys::RenameAt2(m_folder, m_name.constData(), folder, name.constData(), 0) != 0)
            return LastError();
        return {};
    }

    Descriptor m_fd;
    FileIdentity m_self;
    int m_folder = -1; // where the file has a name that is not yet its own for good
    QByteArray m_name;
};

// The file to replace: its folder, its name there, and a descriptor that stays with the very file
// found, whatever is done to its name.
struct Place {
    QByteArray path;
    Descriptor folder;
    QByteArray leaf;
    Descriptor pinned;
};

// Opens the place of the file found as `expected`; ChangedMeanwhile when it is another by now.
FileResult OpenPlace(const QString &target, const FileIdentity &expected, Place *place)
{
    place->path = Native(target);
    place->leaf = LeafOf(place->path);
    if (FileResult opened = OpenFolder(FolderOf(place->path), &place->folder); !opened.ok())
        return opened;
    place->pinned.reset(::open(place->path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    FileIdentity now;
    if (!place->pinned.valid() || !FileStat(place->pinned.get(), &now).ok() ||
        !now.sameVersion(expected))
        return FileResult::changedMeanwhile();
    return {};
}

// The last look: the place still holds the very file found, and it is still that version (an edit
// written in place shows even with its time put back).
bool StillAsFound(const Place &place, const FileIdentity &expected)
{
    FileIdentity now;
    FileIdentity there;
    return FileStat(place.pinned.get(), &now).ok() && now.sameVersion(expected) &&
           StatAt(place.folder.get(), place.leaf, &there).ok() && there.sameFile(expected);
}

enum class Exchange { Done, Changed, UndoFailed, NameFixed, Unsupported, Failed };

// The staged file, named `name` in `folder`, and the file at the place exchange names in one step,
// so that no moment exists at which the place is empty or an edit saved just before is replaced
// unseen: the file that comes out is looked at, and when it is not the version found, the exchange
// is undone.
Exchange ExchangeWithPlace(StagedFile &staged, int folder, const QByteArray &name,
                           const Place &place, const FileIdentity &expected, int *error)
{
    if (!StillAsFound(place, expected))
        return Exchange::Changed;
    if (sys::RenameAt2(folder, name.constData(), place.folder.get(), place.leaf.constData(),
                       RENAME_EXCHANGE) != 0) {
        *error = errno;
        // A mount point, or two file systems: the name cannot be given to another file.
        if (errno == EBUSY || errno == EXDEV)
            return Exchange::NameFixed;
        return Unsupported(errno) ? Exchange::Unsupported : Exchange::Failed;
    }
    // The exchange changes the status time of both files: the one that came out is known by being
    // the very file found, with the size and time it had. (A write in place at this very moment
    // that puts the time back is the one edit this cannot see.)
    FileIdentity out;
    if (StatAt(folder, name, &out).ok() && out.sameFile(expected) && out.size == expected.size &&
        out.modifiedSeconds == expected.modifiedSeconds &&
        out.modifiedNanoseconds == expected.modifiedNanoseconds)
        return Exchange::Done;
    // Saved by someone else just before: their file goes back, if the new one still holds the
    // place (otherwise it has been replaced since, and what came out stays where it is). When it
    // cannot go back, it stays under `name`, and the new file holds the place.
    if (staged.isAt(place.folder.get(), place.leaf) &&
        sys::RenameAt2(folder, name.constData(), place.folder.get(), place.leaf.constData(),
                       RENAME_EXCHANGE) != 0) {
        *error = errno;
        return Exchange::UndoFailed;
    }
    return Exchange::Changed;
}

// Where the file system cannot exchange two names: the last look, then the staged file renamed
// over the place. An edit saved by rename between the two is replaced; nothing closes that gap
// there.
FileResult RenameOverPlace(StagedFile &staged, const Place &place, const FileIdentity &expected)
{
    if (staged.name().isEmpty()) {
        if (FileResult named = staged.claimHidden(place.folder.get(), place.leaf); !named.ok())
            return named;
    }
    if (!StillAsFound(place, expected))
        return FileResult::changedMeanwhile();
    if (FileResult moved = staged.move(place.folder.get(), place.leaf); !moved.ok())
        return moved;
    staged.keep();
    return {};
}

// The file's modification time as it was before.
bool RestoreTime(int fd, const FileIdentity &before)
{
    const struct timespec times[2] = {
        {0, UTIME_OMIT}, {time_t(before.modifiedSeconds), long(before.modifiedNanoseconds)}};
    return ::futimens(fd, times) == 0;
}

// The permission bits as they were: writing clears the set-ID bits.
void RestoreMode(int fd, const FileIdentity &before)
{
    FileIdentity now;
    if (FileStat(fd, &now).ok() && (now.mode & 07777) != (before.mode & 07777))
        sys::Fchmod(fd, mode_t(before.mode & 07777));
}

// The old content, mode and time back after a failed in-place write; true when they are there.
bool PutBack(int fd, const QByteArray &old, const FileIdentity &before)
{
    const bool back = ::lseek(fd, 0, SEEK_SET) == 0 &&
                      WriteAll(fd, old.constData(), old.size()).ok() &&
                      sys::Ftruncate(fd, old.size()) == 0;
    RestoreMode(fd, before);
    return back && RestoreTime(fd, before) && sys::Fsync(fd) == 0;
}

// Writes the file over, after room for all of it is reserved, and reads it back. `old` is its
// content as `expected`, read here when not given.
ReplaceResult WriteInPlace(const QByteArray &target, const FileContent &content,
                           const FileIdentity &expected, const QByteArray *old,
                           const PendingPass &pendingPass)
{
    ReplaceResult result;
    result.mode = ReplaceMode::InPlace;
    Descriptor fd(sys::OpenAt(AT_FDCWD, target.constData(),
                              O_RDWR | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        result.status = LastError();
        return result;
    }
    FileIdentity opened;
    if (result.status = FileStat(fd.get(), &opened); !result.status.ok())
        return result;
    if (!opened.sameVersion(expected)) {
        result.status = FileResult::changedMeanwhile();
        return result;
    }
    QByteArray readOld;
    if (old == nullptr) {
        if (result.status = ReadAllFrom(fd.get(), opened.size, &readOld, pendingPass);
            !result.status.ok())
            return result;
        old = &readOld;
    }
    // Room for the whole new content first, so that a full disk fails before anything changes.
    // The room is taken without changing the file's size, so a refusal leaves the file as it was.
    if (sys::Fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, std::max<qint64>(content.size(), 1)) !=
            0 &&
        !Unsupported(errno)) {
        result.status = LastError();
        // Gives back what was taken beyond the end, and the time that this touches.
        sys::Ftruncate(fd.get(), opened.size);
        RestoreTime(fd.get(), opened);
        return result;
    }
    result.status = ::lseek(fd.get(), 0, SEEK_SET) == 0 ? FileResult{} : LastError();
    if (result.status.ok())
        result.status = WriteContent(fd.get(), content, pendingPass);
    if (result.status.ok() && sys::Ftruncate(fd.get(), content.size()) != 0)
        result.status = LastError();
    if (result.status.ok())
        RestoreMode(fd.get(), opened);
    if (result.status.ok() && sys::Fsync(fd.get()) != 0)
        result.status = LastError();
    if (result.status.ok())
        result.status = VerifyContent(fd.get(), content, pendingPass);
    // Saved by rename meanwhile: the name now holds another file, and the new text would show only
    // under this one's other names. It gets its old text back.
    bool renamedOver = false;
    if (result.status.ok()) {
        struct stat now;
        renamedOver = ::lstat(target.constData(), &now) != 0 || !IdentityOf(now).sameFile(opened);
    }
    if (!result.status.ok() || renamedOver) {
        const int error = renamedOver ? EIO : result.status.error();
        if (!PutBack(fd.get(), *old, opened))
            result.status = FileResult::damaged(error);
        else if (renamedOver)
            result.status = FileResult::changedMeanwhile();
    } else if (FileResult closed = fd.close(); !closed.ok()) {
        result.status = closed;
    }
    return result;
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A complete new file where there was none. A file that appears meanwhile under the name is not
// replaced.
ReplaceResult WriteNewFile(const QByteArray &target, const FileContent &content,
                           const PendingPass &pendingPass)
{
    ReplaceResult result;
    result.mode = ReplaceMode::NewFile;
    Descriptor folder;
    StagedFile staged;
    if (result.status = OpenFolder(FolderOf(target), &folder); !result.status.ok())
        return result;
    if (result.status = staged.create(folder.get()); !result.status.ok())
        return result;
    if (result.status = staged.fill(content, 0666 & ~CurrentUmask(), pendingPass);
        !result.status.ok())
        return result;
    result.status = staged.claim(folder.get(), LeafOf(target));
    if (result.status.error() == EEXIST)
        result.status = FileResult::changedMeanwhile();
    else if (result.status.ok())
        staged.keep();
    return result;
}

// True when one of the names "<base><digits>" in folder is the file: a backup that shares the
// page's file, as an interrupted run of an older version could leave it.
bool SharesWithBackup(const QByteArray &folder, const QString &base, const FileIdentity &file)
{
    DIR *dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return false;
    const QByteArray prefix = Native(base);
    bool shares = false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix) || name.size() == prefix.size())
            continue;
        const QByteArray number = name.mid(prefix.size());
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        FileIdentity backup;
        if (StatAt(::dirfd(dir), name, &backup).ok() && backup.sameFile(file)) {
            shares = true;
            break;
        }
    }
    ::closedir(dir);
    return shares;
}

} // namespace

FileResult FileResult::changedMeanwhile()
{
    FileResult result;
    result.m_outcome = FileOutcome::ChangedMeanwhile;
    return result;
}

FileResult FileResult::damaged(int error)
{
    FileResult result(error);
    result.m_outcome = FileOutcome::Damaged;
    return result;
}

QString FileResult::reason() const
{
    switch (m_error) {
    case 0:
        return QString();
    case kNotRegularFile:
        return QStringLiteral("not a regular file");
    case kInternalError:
        return QStringLiteral("internal error: the new text did not come out as computed");
    case kFolderInUse:
        return QStringLiteral("another copy of Lumivu Enabler is working in this folder");
    default:
        return qt_error_string(m_error);
    }
}

bool FileIdentity::isRegular() const
{
    return S_ISREG(mode);
}

bool FileIdentity::sameFile(const FileIdentity &other) const
{
    return device == other.device && inode == other.inode;
}

bool FileIdentity::sameVersion(const FileIdentity &other) const
{
    return sameFile(other) && size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds &&
           changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds;
}

FileContent FileContent::of(const QByteArray &bytes)
{
    return FileContent(bytes.size(), [bytes](const Sink &sink) {
        for (qint64 at = 0; at < bytes.size(); at += kPiece) {
            const FileResult put =
                sink(bytes.constData() + at, std::min<qint64>(kPiece, bytes.size() - at));
            if (!put.ok())
                return put;
        }
        return FileResult{};
    });
}

FileResult FileContent::produce(const Sink &sink) const
{
    qint64 produced = 0;
    const FileResult done = m_produce([&](const char *data, qint64 size) {
        // Not one byte beyond the size announced.
        if (size > m_size - produced)
            return Errno(FileResult::kInternalError);
        produced += size;
        return sink(data, size);
    });
    if (done.ok() && produced != m_size)
        return Errno(FileResult::kInternalError);
    return done;
}

FileResult StatFile(const QString &path, FileIdentity *identity)
{
    struct stat st;
    if (::stat(Native(path).constData(), &st) != 0)
        return LastError();
    *identity = IdentityOf(st);
    return {};
}

FileResult FindTarget(const QString &path, QString *target, FileIdentity *identity)
{
    // As opening the file would: every link of the chain, up to the system's limit.
    constexpr int kMaxLinks = 40;
    QByteArray current = Native(path);
    struct stat st;
    for (int links = 0;; ++links) {
        if (::lstat(current.constData(), &st) != 0) {
            const FileResult failure = LastError();
            *target = QFile::decodeName(current);
            return failure;
        }
        if (!S_ISLNK(st.st_mode))
            break;
        if (links == kMaxLinks)
            return Errno(ELOOP);
        char pointsTo[PATH_MAX];
        const ssize_t length = ::readlink(current.constData(), pointsTo, sizeof pointsTo);
        if (length < 0)
            return LastError();
        if (length == 0 || length == ssize_t(sizeof pointsTo))
            return Errno(ENAMETOOLONG);
        const QByteArray next(pointsTo, length);
        current = next.startsWith('/') ? next : FolderOf(current) + '/' + next;
    }
    *target = QFile::decodeName(current);
    if (S_ISDIR(st.st_mode))
        return Errno(EISDIR);
    if (!S_ISREG(st.st_mode))
        return Errno(FileResult::kNotRegularFile);
    *identity = IdentityOf(st);
    return {};
}

FileResult ReadRegularFile(const QString &path, QByteArray *bytes, FileIdentity *identity,
                           const PendingPass &pendingPass)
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
    if (FileResult read = ReadAllFrom(fd.get(), before.size, bytes, pendingPass); !read.ok())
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
    Descriptor folderFd;
    StagedFile staged;
    if (FileResult opened = OpenFolder(Native(folder), &folderFd); !opened.ok())
        return opened;
    if (FileResult made = staged.create(folderFd.get()); !made.ok())
        return made;
    staged.giveOwner(attributes);
    if (FileResult filled = staged.fill(FileContent::of(bytes), attributes.mode, {}); !filled.ok())
        return filled;
    const FileResult claimed = staged.claimFree(folderFd.get(), baseName, first, claimedName);
    if (claimed.ok())
        staged.keep();
    return claimed;
}

ReplaceResult ReplaceFileContents(const QString &path, const FileContent &content,
                                  const PendingPass &pendingPass)
{
    ReplaceResult result;
    QString target;
    FileIdentity before;
    result.status = FindTarget(path, &target, &before);
    if (result.status.error() == ENOENT)
        return WriteNewFile(Native(target), content, pendingPass);
    if (!result.status.ok())
        return result;

    result.mode = ReplaceMode::Swapped;
    Place place;
    if (result.status = OpenPlace(target, before, &place); !result.status.ok())
        return result;
    // A file with other names is written over, so that they all keep showing it.
    if (before.linkCount == 1) {
        StagedFile staged;
        if (staged.create(place.folder.get()).ok() && staged.giveOwner(before)) {
            if (result.status = staged.fill(content, before.mode, pendingPass); !result.status.ok())
                return result;
            if (result.status = staged.claimHidden(place.folder.get(), place.leaf);
                !result.status.ok())
                return result;
            int error = 0;
            switch (ExchangeWithPlace(staged, place.folder.get(), staged.name(), place, before,
                                      &error)) {
            case Exchange::Done: {
                // The old file came out under the hidden name, seen to be the version found.
                const QByteArray old = staged.name();
                staged.keep();
                sys::UnlinkAt(place.folder.get(), old.constData(), 0);
                return result;
            }
            case Exchange::Changed:
                result.status = FileResult::changedMeanwhile();
                return result;
            case Exchange::UndoFailed:
                // The new feed holds the place; the other program's file keeps the hidden name.
                staged.keep();
                result.status = FileResult::damaged(error);
                return result;
            case Exchange::Unsupported:
                result.status = RenameOverPlace(staged, place, before);
                return result;
            case Exchange::Failed:
                result.status = Errno(error);
                return result;
            case Exchange::NameFixed:
                break;
            }
        }
    }
    return WriteInPlace(place.path, content, before, nullptr, pendingPass);
}

BackupAndReplaceResult BackUpAndReplace(const QString &path, const QByteArray &old,
                                        const FileContent &content, const FileIdentity &expected,
                                        const QString &backupFolder, const QString &backupBase,
                                        qint64 first, const PendingPass &pendingPass)
{
    BackupAndReplaceResult result;
    ReplaceResult &replace = result.replace;
    replace.mode = ReplaceMode::Swapped;
    QString target;
    FileIdentity before;
    replace.status = FindTarget(path, &target, &before);
    if (replace.status.error() == ENOENT || replace.status.error() == FileResult::kNotRegularFile ||
        (replace.status.ok() && !before.sameVersion(expected))) {
        replace.status = FileResult::changedMeanwhile();
        return result;
    }
    if (!replace.status.ok())
        return result;
    Place place;
    if (replace.status = OpenPlace(target, expected, &place); !replace.status.ok())
        return result;
    Descriptor folder;
    if (result.backup = OpenFolder(Native(backupFolder), &folder); !result.backup.ok())
        return result;

    // A file with other names is written over, so that they all keep showing it; but never when
    // one of them is a backup of the page, which must keep the text it holds.
    bool inPlace =
        before.linkCount > 1 && !SharesWithBackup(Native(backupFolder), backupBase, before);
    StagedFile staged;
    if (!inPlace) {
        if (result.backup = staged.create(folder.get()); !result.backup.ok())
            return result;
        inPlace = !staged.giveOwner(before);
    }
    if (!inPlace) {
        // The complete new file takes the backup name; the exchange then puts it in the page's
        // place and the page under the backup name, so that no other name ever exists.
        if (replace.status = staged.fill(content, before.mode, pendingPass); !replace.status.ok())
            return result;
        QString name;
        if (result.backup = staged.claimFree(folder.get(), backupBase, first, &name);
            !result.backup.ok())
            return result;
        int error = 0;
        switch (ExchangeWithPlace(staged, folder.get(), Native(name), place, expected, &error)) {
        case Exchange::Done:
            staged.keep();
            result.backupName = name;
            return result;
        case Exchange::Changed:
            staged.withdraw();
            // What still stands under the name came out of the page's place, someone else's
            // version, and is kept.
            if (FileIdentity there; StatAt(folder.get(), Native(name), &there).ok())
                result.backupName = name;
            replace.status = FileResult::changedMeanwhile();
            return result;
        case Exchange::UndoFailed:
            // The new page holds the place, made from the version before the other program's,
            // which keeps the backup name.
            staged.keep();
            result.backupName = name;
            replace.status = FileResult::damaged(error);
            return result;
        case Exchange::Failed:
            replace.status = Errno(error);
            return result;
        case Exchange::Unsupported: {
            // The new file gives the backup name back, and a copy of the page as it was takes it.
            if (replace.status = staged.move(place.folder.get(), HiddenName(place.leaf));
                !replace.status.ok())
                return result;
            result.backup = WriteNewFileUnderFreeName(backupFolder, backupBase, first, old, before,
                                                      &result.backupName);
            if (result.backup.ok())
                replace.status = RenameOverPlace(staged, place, expected);
            return result;
        }
        case Exchange::NameFixed:
            staged.withdraw();
            break;
        }
    }
    // Written over in place, after a complete copy of the page as it was.
    result.backup =
        WriteNewFileUnderFreeName(backupFolder, backupBase, first, old, before, &result.backupName);
    if (result.backup.ok())
        replace = WriteInPlace(place.path, content, expected, &old, pendingPass);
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

} // namespace lumivu
