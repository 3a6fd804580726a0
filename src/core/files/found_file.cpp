/*
 * Looks up the file a write starts from, reads it, and checks later that a name or an open
 * descriptor still leads to that very file. FindFile fills a FoundFile; every check compares
 * device and inode first, then the attributes or the bytes found.
 */
#include "core/files/found_file.h"

#include "core/files/file_primitives.h"

#include <cerrno>

namespace lumivu
{

using namespace file_primitives;

FileResult FindFile(const QString &path, FoundFile *found, const PendingPass &pendingPass)
{
    *found = FoundFile();
    const FileResult looked = FindTarget(path, &found->target, &found->identity);
    // A missing file is success, with exists left false, so the write makes a new file.
    if (looked.error() == ENOENT)
        return {};
    if (!looked.ok())
        return looked;
    if (FileResult read =
            ReadRegularFile(found->target, &found->bytes, &found->identity, pendingPass);
        !read.ok())
        return read;
    found->exists = true;
    return {};
}

bool HoldsFile(int folder, const QByteArray &name, const FileIdentity &file)
{
    FileIdentity there;
    return StatAt(folder, name, &there).ok() && there.sameFile(file);
}

bool IsStillUnderName(int folder, const QByteArray &name, const FoundFile &found)
{
    return HoldsFile(folder, name, found.identity);
}

bool HoldsBytesFound(int fd, const FoundFile &found, const PendingPass &pendingPass)
{
    return HoldsBytes(fd, found.bytes, pendingPass);
}

bool IsSameVersion(int fd, const FoundFile &found, const PendingPass &pendingPass)
{
    FileIdentity now;
    if (!FileStat(fd, &now).ok() || !now.sameFile(found.identity))
        return false;
    // Matching attributes spare a read; where they differ, only the bytes decide.
    return now.sameVersion(found.identity) || HoldsBytesFound(fd, found, pendingPass);
}

bool IsTheOriginal(int fd, const FoundFile &found, const PendingPass &pendingPass)
{
    FileIdentity now;
    // Unlike IsSameVersion, always rereads the bytes, whatever the attributes say.
    return FileStat(fd, &now).ok() && now.sameFile(found.identity) &&
           HoldsBytesFound(fd, found, pendingPass);
}

} // namespace lumivu
