#pragma once

#include "core/files/file_io.h"
#include "core/outcome.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace lumivu
{

// How long a page or a feed waits for another copy of the application that works in its folder,
// before it is given up: long beside the time of one page, short beside a user's patience.
inline constexpr std::chrono::milliseconds kWaitForAnotherCopy{3000};

// The folders that another program kept past the wait during one walk of the page list, with who
// kept each, by device and inode: the walk waits once for such a folder, and its other pages there
// are refused at once, in the same words.
class KeptFolders
{
public:
    // True when the folder with that device and inode was kept; `holder` then receives who kept
    // it, as far as it could be told.
    bool find(quint64 device, quint64 inode, std::optional<LockHolder> *holder) const;
    void add(quint64 device, quint64 inode, const std::optional<LockHolder> &holder);

private:
    struct Folder {
        quint64 device;
        quint64 inode;
        std::optional<LockHolder> holder;
    };
    std::vector<Folder> m_folders;
};

// Keeps other copies of this application out of some folders while it lives: each holds an
// advisory lock on every folder it works in, for the whole of one page's enable or one feed's
// save. Waiting for another copy lets pending events run, so the window stays responsive, and ends
// after a bound. A folder this process holds already (a feed saved from a pending-event pass of a
// walk) is taken again at once: the application never waits for itself.
class FolderLocks
{
public:
    FolderLocks() = default;
    ~FolderLocks();
    FolderLocks(const FolderLocks &) = delete;
    FolderLocks &operator=(const FolderLocks &) = delete;

    // Takes every folder, all at once: when one is held elsewhere, none is kept while waiting, so
    // two copies that want the same two folders never wait for each other; a wait that passes
    // `wait` gives kFolderInUse, and so does any wait of a process that holds a folder already
    // through other locks. A folder that does not exist is an error; a file system without
    // advisory locks is passed over, as no lock can keep anyone out there. With `kept`, a folder
    // found there gives kFolderInUse at once, with the holder it was kept by, and a folder given
    // up on is added to it.
    FileResult lock(const QStringList &folders, const PendingPass &pendingPass,
                    std::chrono::milliseconds wait = kWaitForAnotherCopy,
                    KeptFolders *kept = nullptr);

    // How a folder given to lock() is held: taken by this lock (nothing of this process works
    // there but its holder), shared with another holder of this process, or not at all (a file
    // system without advisory locks).
    enum class Hold { Taken, Shared, Unlocked };
    Hold hold(const QString &folder) const;

    // Who held the folder that the last lock() gave up on with kFolderInUse, as it gave up;
    // nothing when it could not be told or lock() did not give up.
    const std::optional<LockHolder> &holder() const { return m_holder; }

private:
    using Key = std::pair<quint64, quint64>; // device, inode
    // How one folder's turn of an attempt ended: held now (or passed over: it cannot be read, or
    // its file system has no locks), held by another program, known from this walk to be kept by
    // one, or failed with the system's error.
    enum class Turn { Passed, HeldElsewhere, Kept, Failed };
    Turn take(const QString &folder, KeptFolders *kept, Key *key, int *error);
    FileResult giveUpOn(const Key &key, KeptFolders *kept);
    void releaseAll();
    std::vector<Key> m_held;
    std::vector<Key> m_taken; // those of m_held that this lock took itself
    std::optional<LockHolder> m_holder;
};

// The wait that page enables and feed saves use: kWaitForAnotherCopy, unless a test shortened it.
std::chrono::milliseconds WaitForAnotherCopy();

namespace folder_lock_testing
{
void SetWaitForAnotherCopy(std::chrono::milliseconds wait);
} // namespace folder_lock_testing

} // namespace lumivu
