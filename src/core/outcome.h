#pragma once

#include <QString>
#include <QtGlobal>

// What became of one page or one feed: one kind, the system's error behind it, and where the text
// it was made from (or another program's) now stands. The windows word it; the core never does.
namespace lumivu
{

enum class OutcomeKind {
    Done,
    Missing,          // nothing of that name
    NotRegularFile,   // a folder, a pipe, a device...: never opened
    CannotRead,       // left as it was
    Utf16Text,        // left as it was
    Utf32Text,        // left as it was
    NoEndTags,        // neither "</head>" nor "</body>": left as it was, no backup
    NoBackup,         // left as it was
    CannotWrite,      // left as it was; a page has its backup when backupPath says so
    ChangedMeanwhile, // written to by another program meanwhile: left as it now is; backupPath,
                      // when given, holds the text from before the change
    ChangeKeptAside,  // written to by another program meanwhile, and that program's file could not
                      // be put back under the name: backupPath holds it
    ChangeNotPutBack, // another program's file came out of the place at the last moment and could
                      // not go back: the file holds the new text made from the version before,
                      // and backupPath holds the other program's
    Damaged,          // a write in place failed and could not be undone: backupPath holds the text
                      // from before, which the next run puts back
    BackupLeftHidden, // written, but the old content could not take its backup name: backupPath
                      // holds it under a hidden name, which the next run makes a backup
    FolderInUse,      // another program (another copy of the application, most often) kept the
                      // folder locked past the wait: left alone; the holder says who
    CannotLockFolder, // the folder's lock failed with the system's error: left alone
    WriteInterrupted, // an earlier write in place was interrupted, and the copy it was to be put
                      // back from is gone: left alone
    UntrustedLink,    // named through a link another user made in a folder others can write: not
                      // followed, left alone
    WrittenMeanwhile, // another program wrote the file while it was being written in place: left
                      // as that program wrote it; backupPath holds the text from before
    EditedAfterInterruption, // an earlier write in place was interrupted, and another program
                             // wrote the file since: left as it is; backupPath holds the text
                             // from before the interrupted write
    InterruptedByAnotherRun, // another run's write in place was interrupted, or may still be under
                             // way, and is not this run's to put right: left alone
    kCount                   // not a kind: the number of kinds
};

// Not error numbers of the system.
namespace outcome_error
{
inline constexpr int kNotRegularFile = -1; // the path names something that is no regular file
inline constexpr int kInternalError = -2;  // the new content did not come out as computed
inline constexpr int kFolderInUse = -3;    // another program holds the folder's lock
inline constexpr int kNoUnnamedLinks = -4; // a file without a name cannot be named here
inline constexpr int kUntrustedLink = -5;  // a link another user made in a folder others can write
} // namespace outcome_error

// The process that holds a folder's lock, as far as the system tells.
struct LockHolder {
    qint64 pid = 0; // 0 when it cannot be told
    // Its command name as the system keeps it, every character included (bytes that are no UTF-8
    // each as U+FFFD); empty when it cannot be told.
    QString name;
    qint64 uid = -1;        // the user it runs as; -1 when it cannot be told
    QString userName;       // for another user's process, that user's name; empty when it has none
    bool otherUser = false; // it runs as another user than this process
    // Another copy of this application (a process of the same command name and the same user), or
    // this process.
    bool thisApplication = false;
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Done;
    int error = 0; // the system's error number (or an outcome_error) behind it; 0 when none
    // The file that holds the text the page or feed was made from, or the other program's when
    // the kind says so; empty when there is none.
    QString backupPath;
    LockHolder holder; // for FolderInUse: who kept the folder

    bool ok() const { return kind == OutcomeKind::Done; }
};

} // namespace lumivu
