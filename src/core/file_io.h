#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// The file operations behind the feed, the pages and their backups, on the system's own calls so
// that every failure keeps the system's reason, nothing is ever opened that is not a regular file,
// no name is ever replaced by accident, and no file ever holds a partial content under a name of
// its own.
namespace lumivu
{

// What became of a file operation.
enum class FileOutcome {
    Done,
    ChangedMeanwhile, // the file was not the version it was made from, or a name appeared that
                      // would have been replaced: nothing was written
    Damaged,          // the file could not be put back as it was after a failure: an in-place
                      // write, or an exchange that could not be undone
    Failed,           // the system's error; nothing was changed
};

// The outcome of a file operation and, for a failure, the system's error number. One value, so
// that a caller who asks only ok() can never take a change it did not make for success.
class FileResult
{
public:
    // Not error numbers of the system.
    static constexpr int kNotRegularFile = -1; // the path names something that is no regular file
    static constexpr int kInternalError = -2;  // the new content did not come out as computed
    static constexpr int kFolderInUse = -3;    // another copy of the application works there

    FileResult() = default; // done
    // Failed with the system's error number; 0 is done.
    explicit FileResult(int error)
        : m_outcome(error == 0 ? FileOutcome::Done : FileOutcome::Failed), m_error(error)
    {
    }
    static FileResult changedMeanwhile();
    static FileResult damaged(int error);

    FileOutcome outcome() const { return m_outcome; }
    bool ok() const { return m_outcome == FileOutcome::Done; }
    // The system's error behind a failure or damage; 0 otherwise.
    int error() const { return m_error; }
    // The system's text for the error ("No space left on device"); empty when there is none.
    QString reason() const;

private:
    FileOutcome m_outcome = FileOutcome::Done;
    int m_error = 0;
};

// Lets pending events run; called after every piece read or written (a megabyte or two), after
// every stretch of a long scan, and while waiting for another copy of the application.
using PendingPass = std::function<void()>;

// One version of one file: another file at the same path, or the same file written to or touched
// since (even with its modification time put back), compares unequal.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0; // the status change time, which no program can set
    qint64 changedNanoseconds = 0;
    quint32 mode = 0; // type and permission bits
    quint32 ownerId = 0;
    quint32 groupId = 0;
    quint64 linkCount = 0;

    bool isRegular() const;
    bool sameFile(const FileIdentity &other) const; // device and inode
    bool sameVersion(const FileIdentity &other) const;
};

// The new content of a file, handed over in pieces, so that a large one never has to be held in
// memory next to the text it is made from.
class FileContent
{
public:
    // Takes one piece; a failure stops the production.
    using Sink = std::function<FileResult(const char *data, qint64 size)>;
    // Hands every piece, in order, to the sink; can be run more than once.
    using Producer = std::function<FileResult(const Sink &sink)>;

    FileContent(qint64 size, Producer produce) : m_size(size), m_produce(std::move(produce)) {}
    // The bytes, in pieces of a megabyte.
    static FileContent of(const QByteArray &bytes);

    qint64 size() const { return m_size; }
    // Every piece to the sink; a producer that gives other than size() bytes is an internal error.
    FileResult produce(const Sink &sink) const;

private:
    qint64 m_size;
    Producer m_produce;
};

// What the path names, following symbolic links.
FileResult StatFile(const QString &path, FileIdentity *identity);

// The file that path names at the end of its chain of symbolic links, however long, and how it
// stands now. A chain that ends nowhere gives ENOENT, with target set to the place its last link
// points to. Anything but a regular file is refused: it is no file to write.
FileResult FindTarget(const QString &path, QString *target, FileIdentity *identity);

// Reads a regular file whole. Anything else (a folder, a pipe, a device) is never read and gives
// kNotRegularFile: opening a pipe could block for ever, and a device could act on being opened.
// `identity` is the file as read.
FileResult ReadRegularFile(const QString &path, QByteArray *bytes, FileIdentity *identity,
                           const PendingPass &pendingPass = {});

// Puts `bytes` under a new name in `folder` as a complete file: the bytes are written to a file
// that has no name yet (or a hidden temporary one where the file system cannot do that), synced,
// and only then named "<baseName><k>", k counting up from `first` past every name that exists by
// then, so that an existing name is never replaced whoever made it meanwhile. `attributes` gives
// the permission bits and, best effort, the owner and group. `claimedName` receives the name.
FileResult WriteNewFileUnderFreeName(const QString &folder, const QString &baseName, qint64 first,
                                     const QByteArray &bytes, const FileIdentity &attributes,
                                     QString *claimedName);

// How a file was replaced.
enum class ReplaceMode {
    NewFile, // there was no file
    Swapped, // a complete new file took the old one's place
    InPlace  // the old file was written over: it has more names than one, an owner or group that
             // a new file could not be given, or a name that cannot be replaced (a mount point)
};

struct ReplaceResult {
    FileResult status;
    ReplaceMode mode = ReplaceMode::NewFile;
};

// Makes the content the whole file at path (through symbolic links, their target), keeping the
// file's permissions, owner, group and other names. A file that exists is exchanged for a complete
// new one where that keeps all of these, and written over in place where it does not; an in-place
// write is read back, and one that fails puts the old content back. The file must stay the version
// found at the start until it is replaced, and a file that appears meanwhile where there was none
// is never replaced: either gives ChangedMeanwhile, with nothing written.
ReplaceResult ReplaceFileContents(const QString &path, const FileContent &content,
                                  const PendingPass &pendingPass = {});

struct BackupAndReplaceResult {
    FileResult backup;  // a failure: no backup was made, and the file is as it was
    QString backupName; // the name the backup took in its folder, when it took one
    ReplaceResult replace;
};

// Makes the content the file at path as ReplaceFileContents does, and keeps the file as it was
// (`old`, read as `expected`) under the first free name "<backupBase><k>" in backupFolder, k from
// `first` on, never replacing a name. Where the file is swapped, the complete new file takes the
// backup name and is then exchanged with the page in one step, so the old file comes out under the
// backup name and is checked to be `expected`; otherwise the exchange is undone. Where the file is
// written over, a complete copy of `old` is made first. A file that was not `expected` gives
// replace.status ChangedMeanwhile.
BackupAndReplaceResult BackUpAndReplace(const QString &path, const QByteArray &old,
                                        const FileContent &content, const FileIdentity &expected,
                                        const QString &backupFolder, const QString &backupBase,
                                        qint64 first, const PendingPass &pendingPass = {});

// A large buffer about to be filled from start to end: memory pages of 2 MB instead of 4 KB
// save the system most of its work of handing them out. Only advice: where it is not taken,
// nothing changes.
void AdviseLargePages(char *data, qsizetype size);

} // namespace lumivu
