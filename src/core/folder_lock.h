#pragma once

#include "core/file_io.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace lumivu
{

// Keeps other copies of this application out of some folders while it lives: each holds an
// advisory lock on every folder it works in, for the whole of one page's enable or one feed's
// save. Waiting for another copy lets pending events run, so the window stays responsive. A folder
// this process holds already (a feed saved from a pending-event pass of a walk) is taken again at
// once: the application never waits for itself.
class FolderLocks
{
public:
    FolderLocks() = default;
    ~FolderLocks();
    FolderLocks(const FolderLocks &) = delete;
    FolderLocks &operator=(const FolderLocks &) = delete;

    // Takes every folder, all at once: when one is held elsewhere, none is kept while waiting, so
    // two copies that want the same two folders never wait for each other; and a process that
    // holds a folder already through other locks does not wait at all, but gives kFolderInUse. A
    // folder that does not exist is an error; a file system without advisory locks is passed
    // over, as no lock can keep anyone out there.
    FileResult lock(const QStringList &folders, const PendingPass &pendingPass);

private:
    using Key = std::pair<quint64, quint64>; // device, inode
    void releaseAll();
    std::vector<Key> m_held;
};

} // namespace lumivu
