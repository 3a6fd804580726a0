/*
 * Writes a new file's bytes before any name points at them. create opens an unnamed temporary file
 * where the file system allows it, or else claims a fresh hidden part name. fill writes the
 * content, finish sets rights and mode, syncs and checks the size, and claim then links or renames
 * the file to its name without replacing one. m_folder and m_name hold a name that is not yet
 * kept; withdraw, which the destructor also calls, removes it only while it still holds this file.
 * WriteCompleteFile runs these steps in order and tries again under a hidden name when an unnamed
 * file cannot be named.
 */
#include "core/files/staged_file.h"

#include "core/files/file_rights.h"
#include "core/files/found_file.h"
#include "core/files/leftover_name.h"
#include "core/files/system_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace lumivu
{

using namespace file_primitives;
namespace sys = system_calls;

FileResult StagedFile::create(int folder, const QByteArray &leaf, bool unnamed)
{
    // A second create first drops the name left by the previous one.
    withdraw();
    m_fd.reset();
    m_unnamed = false;
    m_complete = false;
    if (unnamed) {
        m_fd.reset(sys::OpenAt(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        // A system that does not know the flag says EISDIR.
        if (!m_fd.valid() && !Unsupported(errno) && errno != EISDIR)
            return LastError();
        m_unnamed = m_fd.valid();
    }
    m_stagedUnnamed = m_unnamed;
    if (!m_fd.valid()) {
        QByteArray name;
        // O_EXCL makes the open fail on a name that is already there instead of reusing it, and
        // ClaimFreshName then tries another.
        const FileResult made = ClaimFreshName(
            LeftoverName{leaf, LeftoverName::Role::Part},
            [&](const QByteArray &fresh) {
                m_fd.reset(sys::OpenAt(folder, fresh.constData(),
                                       O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
                return m_fd.valid() ? FileResult() : LastError();
            },
            &name);
        if (!made.ok())
            return made;
        // Recorded so that withdraw can remove the part if it is never kept.
        m_folder = folder;
        m_name = name;
    }
    // m_self is the identity that withdraw later compares before unlinking.
    return FileStat(m_fd.get(), &m_self);
}

bool StagedFile::giveOwner(const FileIdentity &attributes)
{
    // When the owner cannot be changed, the group alone is still tried; the result is true only if
    // both match afterwards.
    if (sys::Fchown(fd(), uid_t(attributes.ownerId), gid_t(attributes.groupId)) != 0)
        sys::Fchown(fd(), uid_t(-1), gid_t(attributes.groupId));
    FileIdentity now;
    return FileStat(fd(), &now).ok() && now.ownerId == attributes.ownerId &&
           now.groupId == attributes.groupId;
}

FileResult StagedFile::fill(const FileContent &content, const PendingPass &pendingPass)
{
    return WriteContent(fd(), content, pendingPass);
}

FileResult StagedFile::finish(qint64 size, quint32 mode, int rightsFrom, bool *rightsKept)
{
    // The rights after the data: a write takes some attributes away (file capabilities).
    const bool kept = rightsFrom < 0 || CopyRights(rightsFrom, fd());
    if (rightsKept != nullptr)
        *rightsKept = kept;
    sys::Fchmod(fd(), mode_t(mode & 07777));
    if (FileResult synced = Sync(fd()); !synced.ok())
        return synced;
    FileIdentity now;
    if (FileResult stat = FileStat(fd(), &now); !stat.ok())
        return stat;
    // A size that differs from the expected one, such as after a short write, is reported as EIO.
    if (now.size != size)
        return Errno(EIO);
    m_complete = true;
    return {};
}

FileResult StagedFile::claim(int folder, const QByteArray &name)
{
    // An empty m_name means the file still has no name, so it is linked; otherwise it is renamed
    // from its part name.
    const FileResult claimed =
        m_name.isEmpty() ? linkUnnamed(folder, name) : renameTo(folder, name);
    if (claimed.ok()) {
        m_folder = folder;
        m_name = name;
    }
    return claimed;
}

FileResult StagedFile::claimFree(int folder, const BackupNaming &naming, qint64 first,
                                 QString *claimed)
{
    FileResult taken;
    // Each candidate from first on is tried; EEXIST moves on to the next number, and any other
    // result stops the search.
    const qint64 k = naming.firstFree(first, [&](const QString &candidate) {
        taken = claim(folder, Native(candidate));
        return taken.error() == EEXIST;
    });
    if (taken.ok())
        *claimed = naming.name(k);
    return taken;
}

void StagedFile::withdraw()
{
    // A name that now holds some other file is left untouched.
    if (!m_name.isEmpty() && HoldsFile(m_folder, m_name, m_self))
        sys::UnlinkAt(m_folder, m_name.constData(), 0);
    m_name.clear();
}

FileResult StagedFile::linkUnnamed(int folder, const QByteArray &name)
{
    // Linking through /proc/self/fd with AT_SYMLINK_FOLLOW gives a name to the open file itself.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd());
    if (sys::LinkAt(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return {};
    if (errno != ENOENT)
        return LastError();
    // Without /proc, a process with the right to do so names the descriptor itself; one without
    // it cannot name the file at all, and the writer stages it again under a hidden name.
    if (sys::LinkAt(fd(), "", folder, name.constData(), AT_EMPTY_PATH) == 0)
        return {};
    // EEXIST is passed through so that claimFree moves to the next number; every other failure
    // becomes kNoUnnamedLinks.
    if (errno == EEXIST)
        return LastError();
    return Errno(FileResult::kNoUnnamedLinks);
}

FileResult StagedFile::renameTo(int folder, const QByteArray &name)
{
    return MoveNoReplace(m_folder, m_name, folder, name);
}

FileResult WriteCompleteFile(int folder, const QByteArray &leaf, const QByteArray &bytes,
                             const FileIdentity &attributes, bool giveOwner, int rightsFrom,
                             const std::function<FileResult(StagedFile &)> &claim,
                             const PendingPass &pendingPass)
{
    // Staged unnamed first; where such a file cannot be named, again under a hidden name.
    for (bool unnamed : {true, false}) {
        // Each pass gets a fresh StagedFile, whose destructor withdraws any name that was not
        // kept.
        StagedFile staged;
        if (FileResult made = staged.create(folder, leaf, unnamed); !made.ok())
            return made;
        if (giveOwner)
            staged.giveOwner(attributes);
        if (FileResult filled = staged.fill(FileContent::of(bytes), pendingPass); !filled.ok())
            return filled;
        if (FileResult done = staged.finish(bytes.size(), attributes.mode, rightsFrom); !done.ok())
            return done;
        const FileResult claimed = claim(staged);
        // The second pass stages under a hidden name, which can be renamed where an unnamed file
        // cannot be linked.
        if (claimed.error() == FileResult::kNoUnnamedLinks)
            continue;
        // The name is kept only after success, so that leaving this scope does not remove it.
        if (claimed.ok())
            staged.keep();
        return claimed;
    }
    // Reached only when the hidden-name pass also reports kNoUnnamedLinks.
    return Errno(FileResult::kNoUnnamedLinks);
}

FileResult WriteNewFileUnderFreeName(const QString &folder, const BackupNaming &naming,
                                     qint64 first, const QByteArray &bytes,
                                     const FileIdentity &attributes, int rightsFrom,
                                     QString *claimedName, const PendingPass &pendingPass)
{
    Descriptor folderFd;
    if (FileResult opened = OpenFolder(Native(folder), &folderFd); !opened.ok())
        return opened;
    // The rights are carried where they can be: a backup is still a backup without them.
    const FileResult written = WriteCompleteFile(
        folderFd.get(), Native(naming.pageName()), bytes, attributes, true, rightsFrom,
        [&](StagedFile &staged) {
            return staged.claimFree(folderFd.get(), naming, first, claimedName);
        },
        pendingPass);
    // The backup's name on the disk before anything relies on it.
    if (written.ok())
        SyncFolder(folderFd.get());
    return written;
}

} // namespace lumivu
