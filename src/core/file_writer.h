#pragma once

#include "core/backup_naming.h"
#include "core/file_io.h"
#include "core/outcome.h"
#include "core/write_strategy.h"

#include <QByteArray>
#include <QString>

// The writing side of the file operations: a file's new content takes its place by one of the
// strategies of write_strategy.h, chosen from what the file and its file system allow, so that at
// every moment the file is its old or its new content, an edit another program saves meanwhile is
// never lost, the file keeps its owner, group, permission bits, rights and other names, and a kill
// leaves only hidden names that the next run in the folder puts right (leftover_recovery.h).
namespace lumivu
{

// The file a write starts from, as first looked at: whether there was one, where its chain of
// links ends, how it stood and what it held. The write replaces only this version: a file that
// differs from it by then, or that appears where there was none, is left as it is.
struct FoundFile {
    bool exists = false;
    QString target; // the end of the chain of links, where the file is (or is to be) written
    FileIdentity identity;
    QByteArray bytes;
};

// Looks at the file at path (through its links) and reads it when there is one. Anything but a
// regular file is refused; a file that does not exist is found as none.
FileResult FindFile(const QString &path, FoundFile *found, const PendingPass &pendingPass = {});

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
