#pragma once

#include "core/files/file_io.h"

#include <QByteArray>
#include <QString>

// The file a write starts from, and the checks that a file is still it. Every check rests on what
// a cache cannot fake: the file a descriptor or a name leads to (device and inode), and its bytes.
// Attributes (size, times) only ever spare a read where they show nothing changed; where they
// differ, as a network or FUSE file system's cache may make them, the bytes decide.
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

// The one check that a name holds a file: `name` in folder is, right now, that very file (device
// and inode; a link is not followed).
bool HoldsFile(int folder, const QByteArray &name, const FileIdentity &file);
// Still under this name: `name` in folder is the very file found.
bool IsStillUnderName(int folder, const QByteArray &name, const FoundFile &found);
// Holds the bytes found: the open file, from its start, holds exactly what was found, read again
// from the file itself.
bool HoldsBytesFound(int fd, const FoundFile &found, const PendingPass &pendingPass);
// The same version: the open file is the very file found, and either its attributes are as found
// (an edit written in place shows through the status change time, even with its modification time
// put back) or, where they are not, it holds the bytes found.
bool IsSameVersion(int fd, const FoundFile &found, const PendingPass &pendingPass);
// The original itself: the very file found, holding the bytes found, whatever its attributes say.
bool IsTheOriginal(int fd, const FoundFile &found, const PendingPass &pendingPass);

} // namespace lumivu
