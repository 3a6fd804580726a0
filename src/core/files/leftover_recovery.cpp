#include "core/files/leftover_recovery.h"

#include "core/files/authorship.h"
#include "core/files/backup_naming.h"
#include "core/files/checked_moves.h"
#include "core/files/file_primitives.h"
#include "core/files/found_file.h"
#include "core/files/leftover_name.h"
#include "core/files/sha256.h"
#include "core/files/torn_write.h"
#include "core/files/write_lease.h"
#include "core/files/write_mark.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumivu
{

namespace
{

using namespace file_primitives;

using Leftover = std::pair<QByteArray, LeftoverName>; // the hidden name and what it says

// A mark is a few lines, the last one 64 digits for every 4 KiB of the new text: anything longer
// than a mark of a 64 GiB text is not one.
constexpr qint64 kMaxMarkSize = qint64(1) << 30;

// The names only: each file is opened and proved when its turn comes. Another program's file kept
// aside is never a leftover, and is not even looked at. A hidden name that keeps only part of a
// long leaf is given the leaf it stands for, from the folder's names or from `leaves`; where none
// is, it stays cut.
std::vector<Leftover> ListLeftovers(int folder, const QList<QByteArray> &leaves)
{
    std::vector<Leftover> found;
    bool cut = false;
    ForEachName(folder, [&](const QByteArray &name) {
        // Every leftover name is hidden and holds the marker: the rest of a large album folder is
        // passed over at the cost of a look at a few bytes.
        if (!name.startsWith('.') || !name.contains(".lumivu-"))
            return true;
        const std::optional<LeftoverName> leftover = LeftoverName::parse(name);
        if (leftover && leftover->role != LeftoverName::Role::Kept) {
            found.emplace_back(name, *leftover);
            cut = cut || leftover->cut;
        }
        return true;
    });
    const auto map = [&](const QByteArray &name) {
        for (auto &[hidden, leftover] : found) {
            if (leftover.cut && leftover.standsFor(name))
                leftover = LeftoverName{name, leftover.role, leftover.keepOriginal, leftover.inode};
        }
        return true;
    };
    if (cut) {
        ForEachName(folder, map);
        for (const QByteArray &leaf : leaves)
            map(leaf);
    }
    return found;
}

// A file under a leftover name that this run opened itself and proved its own.
struct Proved {
    Descriptor fd;
    FileIdentity identity; // asked of the file system itself
    // Only a trusted owner could have written it: it may be trusted for what it holds, and be
    // removed. Otherwise it is only a file of a trusted owner's, which is only ever moved into
    // view.
    bool authored = false;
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
        // A cut leaf is the same only as another's cut the same way; a whole one, that another
        // stands for.
        const bool sameLeaf = hidden && (leftover.cut ? hidden->leaf == leftover.leaf
                                                      : hidden->standsFor(leftover.leaf));
        const bool candidate =
            fromPartOnly ? sameLeaf && hidden->role == LeftoverName::Role::Part
                         : sameLeaf || (!leftover.cut &&
                                        (other == leftover.leaf ||
                                         naming.numberOf(QFile::decodeName(other)).has_value()));
        if (!candidate)
            return true;
        own = HoldsFile(folder, other, file);
        return !own;
    });
    return own;
}

// True when the file changed in the last `seconds` (never, for 0): in a folder without locks,
// another run may still be at work on it.
bool ChangedWithin(const FileIdentity &file, qint64 seconds)
{
    return seconds > 0 && file.changedSeconds > qint64(::time(nullptr)) - seconds;
}

// True when the file has only the names a file of ours can have: one, or a second of its own.
bool HasOnlyItsOwnNames(int folder, const QByteArray &name, const LeftoverName &leftover,
                        const FileIdentity &file)
{
    return file.linkCount == 1 ||
           (file.linkCount == 2 && SecondNameIsItsOwn(folder, name, leftover, file));
}

// `name` opened without following a link or waiting for a writer, and proved ours: a regular file
// of a trusted owner's with only names of its own, and whether only a trusted owner could have
// written it (authorship.h). Anyone can give a file a name of ours in a shared folder, and a
// second name can be a file elsewhere: such a file is never acted on. `minimumAgeSeconds` passes
// over what changed more recently.
std::optional<Proved> ProveOurs(int folder, const QByteArray &name, const LeftoverName &leftover,
                                const Trust &trust, qint64 minimumAgeSeconds)
{
    Proved proved;
    if (!OpenRegularAt(folder, name, O_RDONLY, &proved.fd).ok() ||
        !FreshStat(proved.fd.get(), &proved.identity).ok())
        return std::nullopt;
    const FileIdentity &file = proved.identity;
    if (!file.isRegular() || !trust.owns(file) || !HasOnlyItsOwnNames(folder, name, leftover, file))
        return std::nullopt;
    if (ChangedWithin(file, minimumAgeSeconds))
        return std::nullopt;
    proved.authored = OnlyTrustedCouldWrite(proved.fd.get(), file, trust);
    return proved;
}

// The file proved under `name` takes the first free backup name of its file; the name it took.
std::optional<QByteArray> MoveToFirstFreeBackup(int folder, const QByteArray &name,
                                                const QByteArray &leaf, const FileIdentity &proved)
{
    const BackupNaming naming(QFile::decodeName(leaf));
    qint64 k = 0;
    if (!MoveToFreeBackupName(folder, name, folder, naming, 0, proved, &k).ok())
        return std::nullopt;
    return Native(naming.name(k));
}

// What became of a file written in place whose mark was found.
enum class MarkedFile {
    PutBack, // it holds the copy's bytes
    Gone,    // the file the mark names is gone, or another file stands under its name
    Lost,    // the copy is gone or fails its proof, or the file could not be written
    Edited,  // another program wrote it since: left as it is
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

// The copy under `name`, read whole: only a file that only a trusted owner could have written,
// with only names of its own, of the size and digest the mark gives.
std::optional<QByteArray> ReadCopy(int folder, const QByteArray &name, const QByteArray &leaf,
                                   const InPlaceMark &mark, const Trust &trust,
                                   const PendingPass &pendingPass)
{
    Descriptor fd;
    FileIdentity copied;
    QByteArray bytes;
    if (!OpenRegularAt(folder, name, O_RDONLY, &fd).ok() || !FreshStat(fd.get(), &copied).ok() ||
        !OnlyTrustedCouldWrite(fd.get(), copied, trust) ||
        !HasOnlyItsOwnNames(folder, name, LeftoverName{leaf, LeftoverName::Role::Copy}, copied) ||
        copied.size != mark.copySize ||
        !ReadAllFrom(fd.get(), copied.size, &bytes, pendingPass).ok() ||
        bytes.size() != mark.copySize || Sha256Of(bytes, pendingPass) != mark.copySha256)
        return std::nullopt;
    return bytes;
}

// The copy the mark names, read whole, under its name, or where a run killed after it moved the
// copy into view (a file another program wrote) left it: a backup or a kept name of the leaf.
// `copy` receives the name it was found under.
std::optional<QByteArray> ReadMarkedCopy(int folder, const QByteArray &leaf,
                                         const InPlaceMark &mark, const Trust &trust,
                                         const PendingPass &pendingPass, QByteArray *copy)
{
    *copy = mark.copy;
    if (std::optional<QByteArray> bytes =
            ReadCopy(folder, mark.copy, leaf, mark, trust, pendingPass))
        return bytes;
    if (FileIdentity there; StatAt(folder, mark.copy, &there).error() != ENOENT)
        return std::nullopt;
    const BackupNaming naming(QFile::decodeName(leaf));
    std::optional<QByteArray> found;
    ForEachName(folder, [&](const QByteArray &name) {
        const std::optional<LeftoverName> hidden =
            name.startsWith('.') ? LeftoverName::parse(name) : std::nullopt;
        const bool inView =
            (hidden && hidden->role == LeftoverName::Role::Kept && hidden->leaf == leaf) ||
            naming.numberOf(QFile::decodeName(name)).has_value();
        FileIdentity candidate;
        if (!inView || !StatAt(folder, name, &candidate).ok() || candidate.size != mark.copySize)
            return true;
        found = ReadCopy(folder, name, leaf, mark, trust, pendingPass);
        if (found)
            *copy = name;
        return !found;
    });
    return found;
}

// The file written in place put back from the copy its mark names: only from a copy proved ours,
// only into the very file the mark names, through the descriptor it was checked on, and only over
// a torn write of ours (torn_write.h), told while other programs are held off (write_lease.h).
// `copy` receives the name of the copy the mark names.
MarkedFile PutBackFromCopy(int folder, const QByteArray &leaf, const Proved &markFile,
                           const Trust &trust, const PendingPass &pendingPass, QByteArray *copy)
{
    QByteArray text;
    if (markFile.identity.size > kMaxMarkSize ||
        !ReadAllFrom(markFile.fd.get(), markFile.identity.size, &text, pendingPass).ok())
        return MarkedFile::Lost;
    const std::optional<InPlaceMark> mark = InPlaceMark::parse(text);
    if (!mark)
        return MarkedFile::Lost;
    *copy = mark->copy;
    // Looked at for reading first: a file of another user under the name is no reason to say the
    // write was lost.
    bool other = false;
    if (!OpenMarkedFile(folder, leaf, O_RDONLY, *mark, &other))
        return other ? MarkedFile::Gone : MarkedFile::Lost;
    std::optional<Descriptor> file = OpenMarkedFile(folder, leaf, O_RDWR, *mark, &other);
    if (!file)
        return other ? MarkedFile::Gone : MarkedFile::Lost;
    // A mark of the folder owner's, which root's run takes for its own, puts back only a file of
    // that same user: it can never have root write into a file of another, linked into the folder.
    // It is not this run's to remove either.
    FileIdentity named;
    if (markFile.identity.ownerId != quint32(::geteuid()) &&
        (!FileStat(file->get(), &named).ok() || named.ownerId != markFile.identity.ownerId))
        return MarkedFile::NotOurs;

    const std::optional<QByteArray> old =
        ReadMarkedCopy(folder, leaf, *mark, trust, pendingPass, copy);
    if (!old)
        return MarkedFile::Lost;
    const int fd = file->get();
    const WriteLease lease(fd);
    if (HoldsBytes(fd, *old, pendingPass))
        return MarkedFile::PutBack;
    // A mark of an earlier version tells nothing of the new text: no state of its write can be
    // told from an edit.
    if (!mark->newText || !IsOurTornWrite(fd, *old, *mark->newText, pendingPass))
        return MarkedFile::Edited;
    FileIdentity before;
    return FileStat(fd, &before).ok() && PutBackInPlace(fd, *old, before, false, pendingPass)
               ? MarkedFile::PutBack
               : MarkedFile::Lost;
}

// A copy whose file another program wrote since, or that is no longer under its name, is kept for
// good where it is hidden (KeepForGood): the text from before stays in view. The name it stands
// under after; nothing where a hidden copy of ours could not be moved, and must stay with its mark.
std::optional<QByteArray> KeepCopyInView(int folder, const QByteArray &leaf, const QByteArray &copy,
                                         const Trust &trust)
{
    const std::optional<LeftoverName> hidden =
        copy.startsWith('.') ? LeftoverName::parse(copy) : std::nullopt;
    if (!hidden || hidden->role != LeftoverName::Role::Copy)
        return copy;
    // The copy of a long name no file in the folder has: no backup name can be made for it.
    if (hidden->cut)
        return std::nullopt;
    // Not ours, it is no leftover of ours either: it stays as it is.
    const std::optional<Proved> proved = ProveOurs(folder, copy, *hidden, trust, 0);
    if (!proved)
        return copy;
    return KeepForGood(folder, copy, leaf, proved->identity);
}

// True when the mark under `name`, which this run cannot act on, is another run's that may still be
// put right: root's, for a run of another user's; or one of this run's own users that is too recent
// for a folder without locks, where that run may still be at work.
bool IsMarkOfAnotherRun(int folder, const QByteArray &name, const Trust &trust,
                        qint64 minimumAgeSeconds)
{
    FileIdentity mark;
    if (!FreshStatAt(folder, name, &mark).ok() || !mark.isRegular())
        return false;
    if (mark.ownerId == 0 && trust.self != 0)
        return true;
    return trust.owns(mark) && ChangedWithin(mark, minimumAgeSeconds);
}

// The marks, and the files they name: put back, or left as another program wrote them.
// `keptCopies` receives the copies that stay with their marks.
void RecoverMarkedFiles(int folder, const QString &folderPath, const std::vector<Leftover> &marks,
                        const Trust &trust, qint64 minimumAgeSeconds,
                        const PendingPass &pendingPass, Recovered *recovered,
                        QList<QByteArray> *keptCopies)
{
    const auto pathOf = [&](const QByteArray &name) {
        return folderPath + '/' + QFile::decodeName(name);
    };
    for (const auto &[name, leftover] : marks) {
        const std::optional<Proved> mark =
            ProveOurs(folder, name, leftover, trust, minimumAgeSeconds);
        if (!mark || !mark->authored) {
            if (!leftover.cut && IsMarkOfAnotherRun(folder, name, trust, minimumAgeSeconds))
                recovered->otherRuns << leftover.leaf;
            continue;
        }
        QByteArray copy;
        switch (PutBackFromCopy(folder, leftover.leaf, *mark, trust, pendingPass, &copy)) {
        case MarkedFile::PutBack:
            recovered->putBack << leftover.leaf;
            RemoveChecked(folder, name, leftover.leaf, mark->identity);
            break;
        case MarkedFile::Gone:
        case MarkedFile::Edited:
            // The file the mark names may live on under another name, torn or written since:
            // the copy stays in view, and the mark goes only once it is.
            keptCopies->append(copy);
            if (const std::optional<QByteArray> kept =
                    KeepCopyInView(folder, leftover.leaf, copy, trust)) {
                recovered->editsKept.emplace_back(leftover.leaf, pathOf(*kept));
                RemoveChecked(folder, name, leftover.leaf, mark->identity);
            } else {
                recovered->editsKept.emplace_back(leftover.leaf, pathOf(copy));
            }
            break;
        case MarkedFile::NotOurs:
            recovered->otherRuns << leftover.leaf;
            keptCopies->append(copy);
            break;
        case MarkedFile::Lost:
            recovered->lost << leftover.leaf;
            keptCopies->append(copy);
            break;
        }
    }
}

// Any other leftover: removed, put back under its file's name, or made a backup of it.
void RecoverOther(int folder, const QByteArray &name, const LeftoverName &leftover,
                  const Proved &proved, Recovered *recovered)
{
    const FileIdentity &file = proved.identity;
    // Removed only where no one else could have written it; otherwise moved into view, or left.
    const auto drop = [&] {
        if (proved.authored)
            RemoveChecked(folder, name, leftover.leaf, file);
    };
    if (file.linkCount == 2) {
        // Only a second name: the unlink that a kill kept from following its link.
        drop();
        return;
    }
    // A backup name needs the whole leaf: where only part of it is known, the file stays.
    const auto dropOrKeepInView = [&] {
        if (!leftover.keepOriginal && proved.authored)
            RemoveChecked(folder, name, leftover.leaf, file);
        else if (!leftover.cut)
            MoveToFirstFreeBackup(folder, name, leftover.leaf, file);
    };
    FileIdentity there;
    switch (leftover.role) {
    case LeftoverName::Role::Mark:
    case LeftoverName::Role::Kept:
        break;
    case LeftoverName::Role::Copy:
    case LeftoverName::Role::Part:
    case LeftoverName::Role::Drop:
        drop();
        break;
    case LeftoverName::Role::Swap:
        // Still the new file itself (never exchanged, or exchanged back): it holds no only copy.
        // Otherwise the old file came out under it.
        if (file.inode == leftover.inode)
            drop();
        else
            dropOrKeepInView();
        break;
    case LeftoverName::Role::Aside:
        if (leftover.cut) // neither its name nor a backup name is known: it stays
            break;
        // Moved aside and never replaced: it goes back.
        if (StatAt(folder, leftover.leaf, &there).error() == ENOENT) {
            const FileResult back = MoveChecked(folder, name, folder, leftover.leaf, file);
            if (back.ok())
                recovered->putBack << leftover.leaf;
            if (back.ok() || back.outcome() == FileOutcome::ChangedMeanwhile)
                break;
        }
        dropOrKeepInView();
        break;
    }
}

} // namespace

Recovered RecoverLeftovers(const QString &folderPath, qint64 minimumAgeSeconds,
                           const PendingPass &pendingPass, const QList<QByteArray> &leaves)
{
    Recovered recovered;
    Descriptor folder;
    if (!OpenFolder(Native(folderPath), &folder).ok())
        return recovered;
    const int at = folder.get();
    const std::vector<Leftover> leftovers = ListLeftovers(at, leaves);
    if (leftovers.empty())
        return recovered;
    const Trust trust = TrustIn(at);

    // The marks first: the copies they name must still be there. A copy whose file could not be
    // put back stays with its mark.
    std::vector<Leftover> marks;
    std::copy_if(
        leftovers.begin(), leftovers.end(), std::back_inserter(marks),
        [](const Leftover &leftover) { return leftover.second.role == LeftoverName::Role::Mark; });
    QList<QByteArray> keptCopies;
    RecoverMarkedFiles(at, folderPath, marks, trust, minimumAgeSeconds, pendingPass, &recovered,
                       &keptCopies);
    for (const auto &[name, leftover] : leftovers) {
        if (leftover.role == LeftoverName::Role::Mark || keptCopies.contains(name))
            continue;
        if (const std::optional<Proved> proved =
                ProveOurs(at, name, leftover, trust, minimumAgeSeconds))
            RecoverOther(at, name, leftover, *proved, &recovered);
        if (pendingPass)
            pendingPass();
    }
    SyncFolder(at);
    return recovered;
}

} // namespace lumivu
