#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

// The file operations behind the feed, the pages and their backups, on the system's own calls so
// that every failure keeps the system's reason, nothing is ever opened that is not a regular file,
// and no name is ever replaced by accident.
namespace lumivu
{

// The outcome of a file operation: success, or the system's error number.
struct FileResult {
    // Not an error number of the system: the path names something that is not a regular file.
    static constexpr int kNotRegularFile = -1;

    int error = 0;

    bool ok() const { return error == 0; }
    // The system's text for the error ("No space left on device"); empty on success.
    QString reason() const;
};

// One version of one file: another file at the same path, or the same file written to since,
// compares unequal. (An edit of the same size within one tick of the file system's clock is the
// one change it cannot see; on the usual file systems the tick is a nanosecond.)
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    quint32 mode = 0; // type and permission bits
    quint32 ownerId = 0;
    quint32 groupId = 0;
    quint64 linkCount = 0;

    bool isRegular() const;
    bool sameVersion(const FileIdentity &other) const;
};

// What the path names, following symbolic links.
FileResult StatFile(const QString &path, FileIdentity *identity);

// Reads a regular file whole. Anything else (a folder, a pipe, a device) is never read and gives
// kNotRegularFile: opening a pipe could block for ever, and a device could act on being opened.
// `identity` is the file as read.
FileResult ReadRegularFile(const QString &path, QByteArray *bytes, FileIdentity *identity);

// Puts `bytes` under a new name in `folder` as a complete file: the bytes are written to a
// temporary file, synced, and only then linked to "<baseName><k>", k counting up from `first`
// past every name that exists by then, so an existing name is never replaced whoever made it
// meanwhile. `attributes` gives the permission bits and, best effort, the owner and group.
// `claimedName` receives the name taken.
FileResult WriteNewFileUnderFreeName(const QString &folder, const QString &baseName, qint64 first,
                                     const QByteArray &bytes, const FileIdentity &attributes,
                                     QString *claimedName);

// How ReplaceFileContents replaced a file.
enum class ReplaceMode {
    NewFile, // there was no file
    Swapped, // a complete new file took the old one's place
    InPlace  // the old file was written over: it has more names than one, or an owner or group
             // that a new file could not be given
};

struct ReplaceResult {
    FileResult status;
    ReplaceMode mode = ReplaceMode::NewFile;
    bool changedMeanwhile = false; // the file was not `expected`; nothing was written
    bool damaged = false; // an in-place write failed and the old content could not be put back
};

// Makes `bytes` the whole content of the file at path (through a symbolic link, its target),
// keeping the file's permissions, owner, group and other names. When the file exists, it is
// replaced by a complete new file where that keeps all of these, and written over in place where
// it does not; an in-place write is read back, and one that fails puts the old content back.
// With `expected`, the file must still be that very version just before it is replaced;
// otherwise nothing is written and changedMeanwhile is set.
ReplaceResult ReplaceFileContents(const QString &path, const QByteArray &bytes,
                                  const FileIdentity *expected = nullptr);

struct BackupAndReplaceResult {
    FileResult backup;  // a failure: no backup was made, and the file is as it was
    QString backupName; // the name the backup took in its folder, when it took one
    ReplaceResult replace;
};

// Makes `bytes` the content of the file at path as ReplaceFileContents does, after keeping the
// file as it was (`old`, `expected`) under the first free name "<backupBase><k>" in backupFolder,
// k from `first` on, never replacing a name. Where the file is swapped for a new one, the old
// file itself takes the backup name, so nothing is copied; where it is written over, a copy of
// `old` is made first. The file must be `expected` when the backup is made and again just before
// it is replaced; otherwise replace.changedMeanwhile is set and nothing more is done.
BackupAndReplaceResult BackUpAndReplace(const QString &path, const QByteArray &old,
                                        const QByteArray &bytes, const FileIdentity &expected,
                                        const QString &backupFolder, const QString &backupBase,
                                        qint64 first);

// A large buffer about to be filled from start to end: memory pages of 2 MB instead of 4 KB
// save the system most of its work of handing them out. Only advice: where it is not taken,
// nothing changes.
void AdviseLargePages(char *data, qsizetype size);

namespace file_io_testing
{
// The system calls that write, link and reserve room (the system's own unless replaced), so that a
// test can make the disk fill up at a chosen byte or links fail.
struct SystemCalls {
    ssize_t (*write)(int fd, const void *data, size_t size) = &::write;
    int (*linkat)(int fromFolder, const char *from, int toFolder, const char *to,
                  int flags) = &::linkat;
    int (*fallocate)(int fd, int mode, off_t offset, off_t length) = &::fallocate;
};
// Installs `calls`; returns the ones it replaces.
SystemCalls SetSystemCalls(const SystemCalls &calls);
} // namespace file_io_testing

} // namespace lumivu
