#pragma once

#include "core/files/file_io.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <functional>

// The small pieces the file writer is made of: descriptors that close themselves, looks at a file
// through the system-call table, and reads and writes in pieces with a pending-event pass after
// each. For the file layer only.
namespace lumivu::file_primitives
{

// Reads and writes go in pieces of this size, with a pending-event pass after each.
inline constexpr qint64 kPiece = 1 << 20;

QByteArray Native(const QString &path);
QByteArray FolderOf(const QByteArray &path);
QByteArray LeafOf(const QByteArray &path);

FileResult Errno(int error);
// errno as a result (EIO when errno says nothing).
FileResult LastError();

FileIdentity IdentityOf(const struct stat &st);
FileResult FileStat(int fd, FileIdentity *identity);
// What `name` in folder is itself, a link not followed.
FileResult StatAt(int folder, const QByteArray &name, FileIdentity *identity);
// The same looks, with the attributes asked of the file system itself, past any cache of them
// (a FUSE or network mount keeps its owner, mode and count of names for a while): for the facts a
// proof rests on.
FileResult FreshStat(int fd, FileIdentity *identity);
FileResult FreshStatAt(int folder, const QByteArray &name, FileIdentity *identity);

// A flag or a call that the file system does not offer.
bool Unsupported(int error);
// Names that no hard link can be made under: the file system has no links, or forbids them.
bool LinksUnsupported(int error);

// Closes on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor(Descriptor &&other) noexcept : m_fd(other.release()) {}

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1);
    int release();
    // Closing can report a failed write-back on some file systems: it counts as a write error.
    FileResult close();

private:
    int m_fd;
};

// True when the folder at path is the open folder.
bool SameFolder(const QByteArray &path, int folder);

// A folder to name files in, whatever becomes of its path meanwhile.
FileResult OpenFolder(const QByteArray &path, Descriptor *folder);
// `name` in folder, opened for reading without following a link or waiting for a writer;
// kNotRegularFile for anything but a regular file.
FileResult OpenRegularAt(int folder, const QByteArray &name, int flags, Descriptor *fd);

// Hands every name in folder ("." and ".." aside) to `visit`, until it answers false.
void ForEachName(int folder, const std::function<bool(const QByteArray &name)> &visit);

// Gives the file `from` in fromFolder the name `to` in toFolder, never replacing a name: EEXIST
// when it is taken. Where the file system cannot rename without replacing, a link and an unlink do
// it; where it has neither, a look and a plain rename, which replaces a name that appears between
// the two: nothing closes that gap there.
FileResult MoveNoReplace(int fromFolder, const QByteArray &from, int toFolder,
                         const QByteArray &to);

// Moves the file `from` in folder to `fresh`, a new random name there, in one rename: never a link
// and an unlink, which would unlink a file saved under `from` between the two. Where the file
// system cannot rename without replacing, a look first: the random name is taken by nothing.
FileResult MoveToFreshName(int folder, const QByteArray &from, const QByteArray &fresh);

// Every byte from the descriptor's position on, in pieces: the write-back of each piece is started
// as soon as it is written and waited for a few pieces later, so that the final sync has little
// left to do, and pending events run after every piece. A write that stops short (a disk that
// fills up) is continued, so that the next one reports why.
FileResult WriteAll(int fd, const char *data, qint64 size, const PendingPass &pendingPass = {});
FileResult WriteContent(int fd, const FileContent &content, const PendingPass &pendingPass);
// The same from the start of the file, with every write but the last ending where a block of
// `block` bytes ends, whatever pieces the content comes in: a kill between two writes cuts the
// file only there.
FileResult WriteContentInBlocks(int fd, const FileContent &content, qint64 block,
                                const PendingPass &pendingPass);

// Reads up to size bytes, fewer only at the end of the file.
FileResult ReadSome(int fd, char *data, qint64 size, qint64 *got);
// Reads from the descriptor's position to the end.
FileResult ReadAllFrom(int fd, qint64 expectedSize, QByteArray *bytes,
                       const PendingPass &pendingPass);
// True when the file, from its start, holds exactly the content. Reads it again from the file
// itself: no cached attribute can make an edit look like the version expected.
bool HoldsContent(int fd, const FileContent &content, const PendingPass &pendingPass);
bool HoldsBytes(int fd, const QByteArray &bytes, const PendingPass &pendingPass);

// The file's data on the disk.
FileResult Sync(int fd);
// The folder's names on the disk: a name made or removed before survives a crash.
void SyncFolder(int folder);

// The permission bits as they were (writing clears the set-ID bits); true when they are.
bool RestoreMode(int fd, const FileIdentity &before);
// The modification time as it was before.
bool RestoreTime(int fd, const FileIdentity &before);

mode_t CurrentUmask();

} // namespace lumivu::file_primitives
