#pragma once

#include "core/files/file_io.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace lumivu
{

// What a look for leftovers in a folder did, by the names of the files they stood for.
struct Recovered {
    // Files whose interrupted write could not be put back: the copy is gone or fails its proof, or
    // the file could not be written.
    QList<QByteArray> lost;
    // Files put back as they were: under their names, or from the copy of a write in place.
    QList<QByteArray> putBack;
    // Files written in place by a killed run and then by another program: that program's text is
    // left as it is, and the text from before now stands under a backup name, given here.
    QList<std::pair<QByteArray, QString>> editsKept;
    // Files whose interrupted write in place is another run's to put right: root's, for a run of
    // another user's, or one that may still be at work in a folder without locks.
    QList<QByteArray> otherRuns;
};

// Puts right what a killed run left under the hidden names of leftover_name.h in folder:
//   - a file written in place whose mark is found is put back, in place, from the copy the mark
//     names, and the mark removed, but only where the file is in a state that write passes
//     through (torn_write.h); a file that holds anything else was written by another program
//     since, and is left as it is, with the copy kept in view (a backup name, or a kept name); a
//     mark whose copy is gone or fails its proof stays, and its file is left alone; a mark whose
//     file is gone, or is another file now (it may live on under another name), has its copy
//     kept in view too; a mark goes only once its copy is in view; a mark of another run's that
//     this run cannot act on refuses its file (otherRuns);
//   - a part, a new file that never took its place, a copy made for a write in place, a file
//     about to be dropped: removed;
//   - an old file that came out of its place: put back if the name is free, else it becomes the
//     first free backup of its file (or is removed, where none was kept).
// Only what proves to be this run's own is touched (authorship.h): a regular file, opened without
// following a link, that only a trusted owner could have written (the running user, and for root
// the folder's owner too), with one name, or a second name of its own that a kill between a link
// and an unlink left. Its attributes are asked of the file system itself, past any cache. An old
// file that came out of its place is the user's own text, and is only ever moved into view: for
// it, being a file of a trusted owner's with such names is enough. Anything else under such a name
// is left exactly as it is and never counted. Every rename or removal acts only on the very file
// checked: the name is confirmed to hold it right before, the moved file is checked after, and
// what is not that file goes back. Another program's file kept aside is never touched.
// Only for a folder whose lock this process has just taken: another copy's, or this one's own work
// in progress, would otherwise be taken for a leftover. `minimumAgeSeconds` passes over what
// changed more recently than that (for folders that have no locks).
// The hidden names of a long name keep only part of it (leftover_name.h): they stand for the name
// in the folder, or in `leaves` (a file about to be written there, which a kill may have left moved
// aside), that has that part. Where none has it, only what needs no name is done: a part, a copy,
// a drop, a new file that never took its place and an old file not to be kept are removed, a mark
// is taken for one whose file is gone (a hidden copy of it stays with it); an old file that would
// go back or become a backup stays.
Recovered RecoverLeftovers(const QString &folder, qint64 minimumAgeSeconds = 0,
                           const PendingPass &pendingPass = {},
                           const QList<QByteArray> &leaves = {});

} // namespace lumivu
