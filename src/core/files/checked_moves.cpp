/*
 * Moves a file whose identity was checked so that only that very file is renamed or unlinked.
 * MoveChecked proves the name holds the file, moves it, checks it under the new name, and moves
 * back whatever is not that file. The other three functions build on it: backup names tried in
 * turn, a fresh kept name as fallback, or a drop name that is unlinked only after the check.
 */
#include "core/files/checked_moves.h"

#include "core/files/file_primitives.h"
#include "core/files/leftover_name.h"
#include "core/files/system_calls.h"

#include <QFile>

#include <climits>
#include <fcntl.h>

namespace lumivu
{

using namespace file_primitives;

FileResult MoveChecked(int folder, const QByteArray &name, int toFolder, const QByteArray &to,
                       const FileIdentity &checked, bool toFreshName)
{
    if (!HoldsFile(folder, name, checked))
        return FileResult::changedMeanwhile();
    // A fresh random name takes one rename; any other never replaces a name.
    if (FileResult moved = toFreshName ? MoveToFreshName(folder, name, to)
                                       : MoveNoReplace(folder, name, toFolder, to);
        !moved.ok())
        return moved;
    // A fresh name always lies in the source folder, so that is where the moved file is looked
    // for.
    const int at = toFreshName ? folder : toFolder;
    Descriptor there;
    FileIdentity moved;
    // Looked at as a place only: no right to read the file is needed to check it.
    if (OpenRegularAt(at, to, O_PATH, &there).ok() && FileStat(there.get(), &moved).ok() &&
        moved.sameFile(checked))
        return {};
    // Its result is not looked at: whichever way the move back goes, the caller hears
    // ChangedMeanwhile.
    MoveNoReplace(at, to, folder, name);
    return FileResult::changedMeanwhile();
}

FileResult MoveToFreeBackupName(int folder, const QByteArray &name, int toFolder,
                                const BackupNaming &naming, qint64 first,
                                const FileIdentity &checked, qint64 *taken)
{
    FileResult moved;
    *taken = naming.firstFree(first, [&](const QString &candidate) {
        moved = MoveChecked(folder, name, toFolder, Native(candidate), checked);
        // Only EEXIST lets the search go on to the next number; success or any other failure stops
        // it, and `moved` keeps that last result.
        return moved.error() == EEXIST;
    });
    return moved;
}

std::optional<QByteArray> MoveToKeptName(int folder, const QByteArray &name, const QByteArray &leaf,
                                         const FileIdentity &checked)
{
    QByteArray kept;
    if (!ClaimFreshName(
             LeftoverName{leaf, LeftoverName::Role::Kept},
             [&](const QByteArray &fresh) {
                 return MoveChecked(folder, name, folder, fresh, checked, true);
             },
             &kept)
             .ok())
        return std::nullopt;
    return kept;
}

std::optional<QByteArray> KeepForGood(int folder, const QByteArray &name, const QByteArray &leaf,
                                      const FileIdentity &checked)
{
    const BackupNaming naming(QFile::decodeName(leaf));
    qint64 k = 0;
    std::optional<QByteArray> kept;
    // Backup number 0 gives the shortest backup name, so when it is over NAME_MAX every other
    // number's name is too, and the kept name is used at once.
    if (Native(naming.name(0)).size() <= NAME_MAX &&
        MoveToFreeBackupName(folder, name, folder, naming, 0, checked, &k).ok())
        kept = Native(naming.name(k));
    else
        kept = MoveToKeptName(folder, name, leaf, checked);
    if (kept)
        SyncFolder(folder);
    return kept;
}

void RemoveChecked(int folder, const QByteArray &name, const QByteArray &leaf,
                   const FileIdentity &checked)
{
    QByteArray drop;
    const FileResult moved = ClaimFreshName(
        LeftoverName{leaf, LeftoverName::Role::Drop},
        [&](const QByteArray &fresh) {
            return MoveChecked(folder, name, folder, fresh, checked, true);
        },
        &drop);
    // Only a file that passed the check under its drop name is unlinked; a failed move leaves it
    // where it was.
    if (moved.ok())
        system_calls::UnlinkAt(folder, drop.constData(), 0);
}

} // namespace lumivu
