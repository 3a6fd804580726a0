#pragma once

#include "core/outcome.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// The looks at files and the reading side of the file operations behind the feed, the pages and
// their backups, on the system's own calls so that every failure keeps the system's reason and
// nothing is ever opened that is not a regular file. The writing side is file_writer.h.
namespace lumivu
{

// What became of a file operation.
enum class FileOutcome {
    Done,
    ChangedMeanwhile, // the file was not the version it was made from, or a name appeared that
                      // would have been replaced: nothing was written
    Damaged,          // the file could not be put back as it was after a failure: an in-place
                      // write, or an exchange that could not be undone
    WrittenMeanwhile, // another program wrote the file while it was written in place: its text
                      // is left as it is
    Failed,           // the system's error; nothing was changed, or what was is put back
};

// The outcome of a file operation and, for a failure, the system's error number. One value, so
// that a caller who asks only ok() can never take a change it did not make for success.
class FileResult
{
public:
    // Not error numbers of the system.
    static constexpr int kNotRegularFile = outcome_error::kNotRegularFile;
    static constexpr int kInternalError = outcome_error::kInternalError;
    static constexpr int kFolderInUse = outcome_error::kFolderInUse;
    static constexpr int kNoUnnamedLinks = outcome_error::kNoUnnamedLinks;

    FileResult() = default; // done
    // Failed with the system's error number; 0 is done.
    explicit FileResult(int error)
        : m_outcome(error == 0 ? FileOutcome::Done : FileOutcome::Failed), m_error(error)
    {
    }
    static FileResult changedMeanwhile();
    static FileResult damaged(int error);
    static FileResult writtenMeanwhile();

    FileOutcome outcome() const { return m_outcome; }
    bool ok() const { return m_outcome == FileOutcome::Done; }
    // The system's error behind a failure or damage; 0 otherwise.
    int error() const { return m_error; }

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
// points to. Anything but a regular file is refused: it is no file to write. A link that another
// user made in a folder others can write (by its group or other bits) is not followed, as the
// system does not follow one in a sticky folder: neither the running user nor the folder's owner
// made it, so anyone could have, to lead a write elsewhere. It gives outcome_error::kUntrustedLink.
FileResult FindTarget(const QString &path, QString *target, FileIdentity *identity);

// Whether the running (effective) user may write the file at path, or make and remove names in
// the folder, as the system decides on opening it; EACCES (or the system's error) when not. Root
// may, whatever the permission bits say.
FileResult MayWrite(const QString &path);
FileResult MayWriteIn(const QString &folder);

// Reads a regular file whole. Anything else (a folder, a pipe, a device) is never read and gives
// kNotRegularFile: opening a pipe could block for ever, and a device could act on being opened.
// `identity` is the file as read.
FileResult ReadRegularFile(const QString &path, QByteArray *bytes, FileIdentity *identity,
                           const PendingPass &pendingPass = {});

// A large buffer about to be filled from start to end: memory pages of 2 MB instead of 4 KB
// save the system most of its work of handing them out. Only advice: where it is not taken,
// nothing changes.
void AdviseLargePages(char *data, qsizetype size);

} // namespace lumivu
