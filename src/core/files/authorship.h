#pragma once

#include "core/files/file_io.h"

// Whose files in a folder a run takes for its own, and the proof that no one else could have
// written one. A hidden file of ours is trusted for what it holds (a mark, a copy to put back
// from) or removed as a leftover: that is only ever safe for a file no other user could have put
// there or changed.
namespace lumivu
{

// The owners whose files in a folder are this run's: the running user; and, for root, the
// folder's owner too, since a run of root's gives what it stages the owner of the file it writes,
// and the folder's owner can do anything in their folder anyway.
struct Trust {
    quint32 self = 0;
    quint32 folderOwner = 0;

    bool owns(const FileIdentity &file) const
    {
        return file.ownerId == self || (self == 0 && file.ownerId == folderOwner);
    }
};

// The trust for files in the open folder.
Trust TrustIn(int folder);

// True when only a trusted owner could have written the open file: it is a regular file of
// theirs, its permission bits let neither its group nor others write, and no entry of its access
// control list lets anyone else write. `fresh` is the file as FreshStat gives it, past any cache.
// Its names are the caller's to count: a second name can be a file elsewhere.
bool OnlyTrustedCouldWrite(int fd, const FileIdentity &fresh, const Trust &trust);

} // namespace lumivu
