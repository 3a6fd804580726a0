#include "core/leftover_recovery.h"

#include "core/backup_naming.h"
#include "core/checked_moves.h"
#include "core/file_primitives.h"
#include "core/leftover_name.h"
#include "core/sha256.h"
#include "core/system_calls.h"
#include "core/write_mark.h"

#include <QFile>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumivu
{

namespace
{

using namespace file_primitives;
namespace sys = system_calls;

using Leftover = std::pair<QByteArray, LeftoverName>; // the hidden name and what it says

// A mark is a few short lines: anything longer is not one.
constexpr qint64 kMaxMarkSize = 4096;

// The names only: each file is opened and proved when its turn comes. Another program's file kept
// aside is never a leftover, and is not even looked at.
std::vector<Leftover> ListLeftovers(int folder)
{
    std::vector<Leftover> found;
    ForEachName(folder, [&](const QByteArray &name) {
        // Every leftover name is hidden and holds the marker: the rest of a large album folder is
        // passed over at the cost of a look at a few bytes.
        if (!name.startsWith('.') || !name.contains(".lumivu-"))
            return true;
        const std::optional<LeftoverName> leftover = LeftoverName::parse(name);
        if (leftover && leftover->role != LeftoverName::Role::Kept)
            found.emplace_back(name, *leftover);
        return true;
    });
    return found;
}

// A file under a leftover name that this run opened itself and proved its own.
struct Proved {
    Descriptor fd;
    FileIdentity identity;
};

// True when the file proved under `name` has its second name in folder as a file of ours can: a
// link and an unlink that a kill cut in two, where the file system cannot rename without replacing
// a name. A mark or a copy is only ever named from a part; the others may also have taken the name
// of the file they stand for, or one of its backups.
bool SecondNameIsItsOwn(int folder, const QByteArray &name, const LeftoverName &leftover,
                        const FileIdentity &file)
{
    const bool fromPartOnly =
        leftover.role == LeftoverName::Role::Mark || leftover.role == LeftoverName::Role::Copy;
    const BackupNaming naming(QFile::decodeName(leftover.leaf));
    bool own = false;
    ForEachName(folder, [&](const QByteArray &other) {
        if (other == name)
            return true;
        const std::optional<LeftoverName> hidden =
            other.startsWith('.') ? LeftoverName::parse(other) : std::nullopt;
        const bool sameLeaf = hidden && hidden->leaf == leftover.leaf;
        const bool candidate = fromPartOnly
                                   ? sameLeaf && hidden->role == LeftoverName::Role::Part
                                   : sameLeaf || other == leftover.leaf ||
                                         naming.numberOf(QFile::decodeName(other)).has_value();
        if (!candidate)
            return true;
        FileIdentity there;
        own = StatAt(folder, other, &there).ok() && there.sameFile(file);
        return !own;
    });
    return own;
}

// Whose files in a folder are this run's to put right: the running user's own; and, for root, the
// folder owner's too, since a run of root's gives what it stages the owner of the file it writes,
// and the folder's owner can do anything in their folder anyway. Another user's file is never one:
// that user can change it at any moment.
struct Trust {
    quint32 self = 0;
    quint32 folderOwner = 0;

    bool owns(const FileIdentity &file) const
    {
        return file.ownerId == self || (self == 0 && file.ownerId == folderOwner);
    }
};

Trust TrustIn(int folder)
{
    Trust trust;
    trust.self = quint32(::geteuid());
    trust.folderOwner = trust.self;
    if (FileIdentity place; FileStat(folder, &place).ok())
        trust.folderOwner = place.ownerId;
    return trust;
}

// `name` opened without following a link or waiting for a writer, and proved ours: a regular file
// this run owns (Trust) with no other name, or with a second name of its own
// (SecondNameIsItsOwn). Anyone can give a file a name of ours in a shared folder, and a second name
// can be a file elsewhere: such a file is never acted on. `minimumAgeSeconds` passes over what
// changed more recently.
std::optional<Proved> ProveOurs(int folder, const QByteArray &name, const LeftoverName &leftover,
                                const Trust &trust, qint64 minimumAgeSeconds)
{
    Proved proved;
    if (!OpenRegularAt(folder, name, O_RDONLY, &proved.fd).ok() ||
        !FileStat(proved.fd.get(), &proved.identity).ok())
        return std::nullopt;
    const FileIdentity &file = proved.identity;
    if (!file.isRegular() || !trust.owns(file))
        return std::nullopt;
    if (file.linkCount != 1 &&
        (file.linkCount != 2 || !SecondNameIsItsOwn(folder, name, leftover, file)))
        return std::nullopt;
    if (minimumAgeSeconds > 0 && file.changedSeconds > qint64(::time(nullptr)) - minimumAgeSeconds)
        return std::nullopt;
    return proved;
}

// The file proved under `name` takes the first free backup name of its file.
void MoveToFirstFreeBackup(int folder, const QByteArray &name, const QByteArray &leaf,
                           const FileIdentity &proved)
{
    const BackupNaming naming(QFile::decodeName(leaf));
    naming.firstFree(0, [&](const QString &candidate) {
        return MoveChecked(folder, name, folder, Native(candidate), proved).error() == EEXIST;
    });
}

enum class PutBack {
    Done,    // the file holds the copy's bytes
    Nothing, // the file the mark names is gone, or another file stands under its name
    Lost,    // the copy is gone or fails its proof, or the file could not be written
    NotOurs, // the file the mark names is another user's: the mark is not this run's to act on
};

// `leaf` in folder opened as the file the mark names, or nothing when another file (or none)
// stands under the name.
std::optional<Descriptor> OpenMarkedFile(int folder, const QByteArray &leaf, int flags,
                                         const InPlaceMark &mark, bool *other)
{
    Descriptor file;
    const FileResult opened = OpenRegularAt(folder, leaf, flags, &file);
    FileIdentity now;
    *other = opened.error() == ENOENT || opened.error() == FileResult::kNotRegularFile;
    if (!opened.ok() || !FileStat(file.get(), &now).ok())
        return std::nullopt;
    if (now.device != mark.fileDevice || now.inode != mark.fileInode) {
        *other = true;
        return std::nullopt;
    }
    return file;
}

// The file written in place put back from the copy its mark names: only from a copy of the size
// and digest the mark gives, and only into the very file the mark names, written through the
// descriptor it was checked on. `copy` receives the name of the copy the mark names.
PutBack PutBackFromCopy(int folder, const QByteArray &leaf, const Proved &markFile,
                        const PendingPass &pendingPass, QByteArray *copy)
{
    QByteArray text;
    if (markFile.identity.size > kMaxMarkSize ||
        !ReadAllFrom(markFile.fd.get(), markFile.identity.size, &text, pendingPass).ok())
        return PutBack::Lost;
    const std::optional<InPlaceMark> mark = InPlaceMark::parse(text);
    if (!mark)
        return PutBack::Lost;
    *copy = mark->copy;
    // Looked at for reading first: a file of another user under the name is no reason to say the
    // write was lost.
    bool other = false;
    if (!OpenMarkedFile(folder, leaf, O_RDONLY, *mark, &other))
        return other ? PutBack::Nothing : PutBack::Lost;
    std::optional<Descriptor> file = OpenMarkedFile(folder, leaf, O_RDWR, *mark, &other);
    if (!file)
        return other ? PutBack::Nothing : PutBack::Lost;
    // A mark of the folder owner's, which root's run takes for its own, puts back only a file of
    // that same user: it can never have root write into a file of another, linked into the folder.
    // It is not this run's to remove either.
    FileIdentity named;
    if (markFile.identity.ownerId != quint32(::geteuid()) &&
        (!FileStat(file->get(), &named).ok() || named.ownerId != markFile.identity.ownerId))
        return PutBack::NotOurs;

    Descriptor copyFd;
    FileIdentity copied;
    QByteArray bytes;
    if (!OpenRegularAt(folder, mark->copy, O_RDONLY, &copyFd).ok() ||
        !FileStat(copyFd.get(), &copied).ok() || copied.size != mark->copySize ||
        !ReadAllFrom(copyFd.get(), copied.size, &bytes, pendingPass).ok() ||
        bytes.size() != mark->copySize || Sha256Of(bytes, pendingPass) != mark->copySha256)
        return PutBack::Lost;
    const int fd = file->get();
    if (HoldsBytes(fd, bytes, pendingPass))
        return PutBack::Done;
    // In place, so that the file's other names see it too; with its own mode, which the write may
    // take the set-ID bits from.
    FileIdentity before;
    const bool written = FileStat(fd, &before).ok() && ::lseek(fd, 0, SEEK_SET) == 0 &&
                         WriteAll(fd, bytes.constData(), bytes.size(), pendingPass).ok() &&
                         sys::Ftruncate(fd, bytes.size()) == 0 && RestoreMode(fd, before) &&
                         Sync(fd).ok();
    return written ? PutBack::Done : PutBack::Lost;
}

} // namespace

QList<QByteArray> RecoverLeftovers(const QString &folderPath, qint64 minimumAgeSeconds,
                                   const PendingPass &pendingPass, QList<QByteArray> *putBack)
{
    QList<QByteArray> lost;
    Descriptor folder;
    if (!OpenFolder(Native(folderPath), &folder).ok())
        return lost;
    const int at = folder.get();
    const std::vector<Leftover> leftovers = ListLeftovers(at);
    if (leftovers.empty())
        return lost;
    const Trust trust = TrustIn(at);

    // The marks first: the copies they name must still be there. A copy whose file could not be
    // put back stays with its mark.
    QList<QByteArray> keptCopies;
    for (const auto &[name, leftover] : leftovers) {
        if (leftover.role != LeftoverName::Role::Mark)
            continue;
        const std::optional<Proved> mark = ProveOurs(at, name, leftover, trust, minimumAgeSeconds);
        if (!mark)
            continue;
        QByteArray copy;
        switch (PutBackFromCopy(at, leftover.leaf, *mark, pendingPass, &copy)) {
        case PutBack::Done:
            if (putBack != nullptr)
                *putBack << leftover.leaf;
            RemoveChecked(at, name, leftover.leaf, mark->identity);
            break;
        case PutBack::Nothing:
            RemoveChecked(at, name, leftover.leaf, mark->identity);
            break;
        case PutBack::NotOurs:
            keptCopies << copy;
            break;
        case PutBack::Lost:
            lost << leftover.leaf;
            keptCopies << copy;
            break;
        }
    }
    for (const auto &[name, leftover] : leftovers) {
        if (leftover.role == LeftoverName::Role::Mark ||
            (leftover.role == LeftoverName::Role::Copy && keptCopies.contains(name)))
            continue;
        const std::optional<Proved> proved =
            ProveOurs(at, name, leftover, trust, minimumAgeSeconds);
        if (!proved)
            continue;
        const FileIdentity &file = proved->identity;
        if (file.linkCount == 2) {
            // Only a second name: the unlink that a kill kept from following its link.
            RemoveChecked(at, name, leftover.leaf, file);
            continue;
        }
        FileIdentity there;
        switch (leftover.role) {
        case LeftoverName::Role::Mark:
        case LeftoverName::Role::Kept:
            break;
        case LeftoverName::Role::Copy:
        case LeftoverName::Role::Part:
        case LeftoverName::Role::Drop:
            RemoveChecked(at, name, leftover.leaf, file);
            break;
        case LeftoverName::Role::Swap:
            // Still the new file itself (never exchanged, or exchanged back): it holds no only
            // copy. Otherwise the old file came out under it.
            if (file.inode == leftover.inode || !leftover.keepOriginal)
                RemoveChecked(at, name, leftover.leaf, file);
            else
                MoveToFirstFreeBackup(at, name, leftover.leaf, file);
            break;
        case LeftoverName::Role::Aside:
            // Moved aside and never replaced: it goes back.
            if (StatAt(at, leftover.leaf, &there).error() == ENOENT) {
                const FileResult back = MoveChecked(at, name, at, leftover.leaf, file);
                if (back.ok() && putBack != nullptr)
                    *putBack << leftover.leaf;
                if (back.ok() || back.outcome() == FileOutcome::ChangedMeanwhile)
                    break;
            }
            if (leftover.keepOriginal)
                MoveToFirstFreeBackup(at, name, leftover.leaf, file);
            else
                RemoveChecked(at, name, leftover.leaf, file);
            break;
        }
        if (pendingPass)
            pendingPass();
    }
    SyncFolder(at);
    return lost;
}

} // namespace lumivu
