#pragma once

#include "core/files/backup_naming.h"
#include "core/files/file_io.h"
#include "core/files/found_file.h"

#include <QByteArray>

#include <optional>

// Renames and removals of a file that was checked: in a folder others can write, a name can be
// given to another file at any moment, so the name is confirmed to hold the checked file right
// before the act, and the file under its new name is checked on a descriptor after it; what is not
// that file goes back where it was. The caller keeps the checked file open meanwhile, so that its
// number cannot pass to another file.
namespace lumivu
{

// The checked file under `name` in folder takes `to` in toFolder, never replacing a name, or, with
// toFreshName, a new random name in the same folder in one rename. ChangedMeanwhile when the name
// no longer held the file (nothing is moved), or when another file came out under `to`: that file
// is then moved back under `name`, never replacing a name, which can fail in its turn and leave
// it under `to`.
FileResult MoveChecked(int folder, const QByteArray &name, int toFolder, const QByteArray &to,
                       const FileIdentity &checked, bool toFreshName = false);

// The checked file under `name` in folder takes the first free backup name from number `first` on
// in toFolder, never replacing a name; `taken` receives its number.
FileResult MoveToFreeBackupName(int folder, const QByteArray &name, int toFolder,
                                const BackupNaming &naming, qint64 first,
                                const FileIdentity &checked, qint64 *taken);

// The checked file under `name` in folder takes a fresh kept name of `leaf`'s, which no run
// removes, in one rename; the name it took.
std::optional<QByteArray> MoveToKeptName(int folder, const QByteArray &name, const QByteArray &leaf,
                                         const FileIdentity &checked);

// The checked file under `name` in folder kept for good: it takes the first free backup name of
// `leaf`, or where none can be had (a name too long for one, a rename refused), a fresh kept name
// of `leaf`'s, which no run removes. The name it took, synced with the folder; nothing when it
// stays where it is.
std::optional<QByteArray> KeepForGood(int folder, const QByteArray &name, const QByteArray &leaf,
                                      const FileIdentity &checked);

// Removes the checked file under `name`: it first takes a fresh hidden name of its own (a drop name
// of `leaf`, which the next run also proves before it removes it) and is checked there, so that
// only that very file is unlinked.
void RemoveChecked(int folder, const QByteArray &name, const QByteArray &leaf,
                   const FileIdentity &checked);

} // namespace lumivu
