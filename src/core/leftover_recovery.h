#pragma once

#include "core/file_io.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace lumivu
{

// Puts right what a killed run left under the hidden names of leftover_name.h in folder:
//   - a file written in place whose mark is found is put back, in place, from the copy the mark
//     names, and the mark removed; a mark whose copy is gone or fails its proof stays, and its file
//     is left alone; a mark whose file is gone, or is another file now, is removed;
//   - a part, a new file that never took its place, a copy made for a write in place: removed;
//   - an old file that came out of its place: put back if the name is free, else it becomes the
//     first free backup of its file (or is removed, where none was kept).
// Only what proves to be this user's own is touched: a regular file, opened without following a
// link, owned by the effective user and with no other name. Anything else under such a name is
// left exactly as it is and never counted. Every rename or removal acts only on the very file
// checked: the name is confirmed to hold it right before, the moved file is checked after, and
// what is not that file goes back. Another program's file kept aside is never touched.
// Only for a folder whose lock this process has just taken: another copy's, or this one's own work
// in progress, would otherwise be taken for a leftover. `minimumAgeSeconds` passes over what
// changed more recently than that (for folders that have no locks).
// Returns the names of the files whose interrupted write could not be put back; `putBack`, when
// given, receives those of the files it put back under their names.
// The hidden names of a long name keep only part of it (leftover_name.h): they stand for the name
// in the folder, or in `leaves` (a file about to be written there, which a kill may have left moved
// aside), that has that part. Where none has it, only what needs no name is done: a part, a copy,
// a drop, a new file that never took its place and an old file not to be kept are removed, and a
// mark as one whose file is gone; an old file that would go back or become a backup stays.
QList<QByteArray> RecoverLeftovers(const QString &folder, qint64 minimumAgeSeconds = 0,
                                   const PendingPass &pendingPass = {},
                                   QList<QByteArray> *putBack = nullptr,
                                   const QList<QByteArray> &leaves = {});

} // namespace lumivu
