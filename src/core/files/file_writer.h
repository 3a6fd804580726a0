#pragma once

#include "core/files/backup_naming.h"
#include "core/files/file_io.h"
#include "core/files/found_file.h"
#include "core/files/write_strategy.h"
#include "core/outcome.h"

#include <QByteArray>
#include <QString>

// The writing side of the file operations: a file's new content takes its place by one of the
// strategies of write_strategy.h, chosen from what the file and its file system allow, so that at
// every moment the file is its old or its new content, an edit another program saves meanwhile is
// never lost, the file keeps its owner, group, permission bits, rights and other names, every name
// given is on the disk before the write is done, and a kill leaves only hidden names that the next
// run in the folder puts right (leftover_recovery.h).
//
// The strategies, their calls in order, what a kill can leave after each call, and what the next
// run does with it (<leaf> is the file's name, <r> a random text, <k> b where the old content is
// kept as a backup and d where it is dropped):
//
// NewFile   1 stage the new file: unnamed, or as .<leaf>.lumivu-part-<r>; fill, sync
//           2 give it <leaf>, never replacing a name; sync the folder
//   after 1: nothing, or the part, which the next run removes.
//
// Exchange  1 stage the new file as above
//           2 name it .<leaf>.lumivu-swap<k><inode>-<r>, <inode> its own
//           3 check <leaf> is still the file found; exchange the two names
//           4 check what came out to the byte (or exchange back when it is another program's)
//           5 the old file takes the first free backup name (b) or is removed (d); sync the folder
//   after 2: the swap name holds the new file (the inode in its name): removed.
//   after 3: the swap name holds the old file: it becomes the first free backup (b), or is
//            removed (d).
//
// MoveAside 1 stage the new file as above (or keep the one staged for an exchange that the file
//             system refused, under its swap name)
//           2 check <leaf>; move it, in one rename, to .<leaf>.lumivu-aside<k>-<r>
//           3 check the moved file to the byte; give the new file <leaf>, never replacing a name
//           4 check the moved file again; it takes the first free backup name (b) or is removed
//             (d); sync the folder
//   after 2: <leaf> is free and the aside name holds the old file: it goes back under <leaf>.
//   after 3: <leaf> holds the new file: the old one becomes a backup (b), or is removed (d).
//
// InPlace   1 a complete copy of the old content: the backup, and .<leaf>.lumivu-copy-<r> where
//             no backup is kept or the backup cannot be the copy the mark names (it lies in
//             another folder, a page reached through a link, or others could write it)
//           2 the mark .<leaf>.lumivu-mark-<r>, naming that copy, what proves it, and the digest
//             of every 4 KiB block of the new text (write_mark.h), synced with its folder
//           3 a write lease on the file where the system grants one (write_lease.h); the file
//             checked to the byte; written over, its rights applied again, synced and read back;
//             the lease let go
//           4 the mark and a hidden copy removed
//   after 1: a backup stays; a hidden copy is removed.
//   after 2 and 3: the file is put back from the copy the mark names, and the mark removed, only
//            where the file is in a state the write passes through (torn_write.h); otherwise
//            another program wrote it since: it stays, the copy takes a backup name, and the mark
//            is removed.
//   A failure, or a read-back that finds other bytes, puts the old content back on the spot in
//   the same way, and only then; another program's text is left, with the copy in view.
//
// A removal (of the old file where it is dropped, of a hidden copy or a mark) first gives the file
// a fresh name of its own, .<leaf>.lumivu-drop-<r>, checks it there, then unlinks it:
//   after the rename: the drop name holds the file: removed.
//
// What the next run acts on (leftover_recovery.h): only a file it opened itself under such a name
// and proved its own: a regular file that only a trusted owner could have written (the user, and
// for root the folder's owner too; no write for group or others, no ACL entry granting it), with
// one name or a second name of its own. An old file that came out of its place is only ever moved
// into view, so for it a trusted owner's file with such names is enough. Anything else is left as
// it is. In a folder no run can lock (a file system without advisory locks), only what has not
// changed for an hour is touched: another copy may be at work there.
//
// Another program's file that cannot go back under <leaf> keeps a backup name, or takes
// .<leaf>.lumivu-kept-<r>, which no run removes, or else a backup name of <leaf>'s own; where
// every rename fails it takes a kept name as a second name (the next run then removes only the
// hidden one), and where no link can be had either it stays under its hidden name. The message
// says where it is. Where the file system cannot rename without replacing a name, a move that must
// not replace one is a link and an unlink: a kill between the two leaves the file under both
// names, and the next run takes the hidden one away. Every hidden file is renamed or removed only
// while its name still holds the file checked (checked_moves.h).
//
// Known limits: another program writing the file in place at the very moment it is read is not
// seen. A hidden file that others could write (a group-writable page's staged file, killed after
// it took the page's mode and before its name) is never taken for ours: it stays. A page name
// whose hidden names keep only part of it, moved aside by a kill, is found again only by a run
// that writes that page (or its first page in the folder, for a walk). Where no lease can be had
// (a FUSE or network mount, another user's file for a user who is not root, a file open in
// another program), an edit saved in place between the last check and the read-back of a write in
// place is not held off: it is seen by the read-back, and left, unless the write or the cut to
// size comes after it and covers it. The same holds for a lease that the system breaks after its
// lease-break time (45 seconds by default), should a pending-event pass last that long.
namespace lumivu
{

// What a write did.
struct WriteResult {
    FileResult status;
    WriteStrategy strategy = WriteStrategy::NewFile; // the one that ended the write
    QString backupPath;             // where the old content, or another program's file, now stands
    bool backupFailed = false;      // the failure is the backup's: the file is as it was
    bool backupIsOtherText = false; // backupPath holds another program's file, not the old content
    bool backupLeftHidden = false;  // the file is written, but its old content is still under the
                                    // hidden name backupPath
};

// Makes the content the whole file found, keeping nothing of the old content.
WriteResult ReplaceFile(const FoundFile &found, const FileContent &content,
                        const PendingPass &pendingPass = {});

// Makes the content the whole file found, and keeps the old content, as found, under the first
// free backup name from `first` on in backupFolder, never replacing a name.
WriteResult BackUpAndReplace(const FoundFile &found, const FileContent &content,
                             const QString &backupFolder, const BackupNaming &naming, qint64 first,
                             const PendingPass &pendingPass = {});

// What a write did, as the outcome of a page or a feed: a failure of the backup is NoBackup, any
// other failure CannotWrite.
Outcome OutcomeOf(const WriteResult &written);

} // namespace lumivu
