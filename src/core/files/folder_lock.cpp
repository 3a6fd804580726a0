#include "core/files/folder_lock.h"

#include "core/files/file_primitives.h"
#include "core/files/lock_holder.h"
#include "core/files/system_calls.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivu
{

namespace
{

using file_primitives::Descriptor;

// The folders this process holds: one descriptor each, and how many holders share it.
struct Held {
    int fd = -1;
    int holders = 0;
};
std::map<std::pair<quint64, quint64>, Held> g_held;
std::chrono::milliseconds g_wait = kWaitForAnotherCopy;

bool KeyOf(const QString &folder, std::pair<quint64, quint64> *key)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    *key = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

// How long to wait before asking again for a folder another copy holds: short beside the time of
// one page, long beside the cost of asking.
constexpr int kRetryMilliseconds = 10;

enum class Try { Taken, HeldElsewhere, NoLocks, Failed };

// One attempt, without waiting. The descriptor is kept only when the folder is taken.
Try TryLock(int fd, int *error)
{
    for (;;) {
        if (system_calls::Flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Try::Taken;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return Try::HeldElsewhere;
        // A file system without advisory locks (some FUSE ones), or one that locks only files
        // opened for writing, which a folder never is (NFS).
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF)
            return Try::NoLocks;
        *error = errno;
        return Try::Failed;
    }
}

} // namespace

bool KeptFolders::find(quint64 device, quint64 inode, std::optional<LockHolder> *holder) const
{
    for (const Folder &folder : m_folders) {
        if (folder.device == device && folder.inode == inode) {
            *holder = folder.holder;
            return true;
        }
    }
    return false;
}

void KeptFolders::add(quint64 device, quint64 inode, const std::optional<LockHolder> &holder)
{
    std::optional<LockHolder> known;
    if (!find(device, inode, &known))
        m_folders.push_back(Folder{device, inode, holder});
}

FolderLocks::~FolderLocks()
{
    releaseAll();
}

void FolderLocks::releaseAll()
{
    for (const Key &key : m_held) {
        const auto it = g_held.find(key);
        if (it == g_held.end() || --it->second.holders > 0)
            continue;
        // Closing the only descriptor of the lock releases it.
        ::close(it->second.fd);
        g_held.erase(it);
    }
    m_held.clear();
    m_taken.clear();
}

FolderLocks::Hold FolderLocks::hold(const QString &folder) const
{
    Key key;
    if (!KeyOf(folder, &key) || std::find(m_held.begin(), m_held.end(), key) == m_held.end())
        return Hold::Unlocked;
    return std::find(m_taken.begin(), m_taken.end(), key) != m_taken.end() ? Hold::Taken
                                                                           : Hold::Shared;
}

FolderLocks::Turn FolderLocks::take(const QString &folder, KeptFolders *kept, Key *key, int *error)
{
    Descriptor fd(system_calls::OpenAt(AT_FDCWD, QFile::encodeName(folder).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        // A folder that cannot be read cannot be locked, but may still be written to.
        *error = errno;
        return *error == EACCES ? Turn::Passed : Turn::Failed;
    }
    FileIdentity place;
    if (FileResult stat = file_primitives::FileStat(fd.get(), &place); !stat.ok()) {
        *error = stat.error();
        return Turn::Failed;
    }
    *key = {place.device, place.inode};
    if (std::find(m_held.begin(), m_held.end(), *key) != m_held.end())
        return Turn::Passed; // named twice
    if (const auto it = g_held.find(*key); it != g_held.end()) {
        ++it->second.holders;
        m_held.push_back(*key);
        return Turn::Passed;
    }
    // Waited for once already: the program that kept it then is taken to keep it still, rather
    // than have every page there wait as long again.
    if (kept != nullptr && kept->find(key->first, key->second, &m_holder))
        return Turn::Kept;
    switch (TryLock(fd.get(), error)) {
    case Try::Taken:
        // The one descriptor of the lock: closing it releases the lock.
        g_held[*key] = Held{fd.release(), 1};
        m_held.push_back(*key);
        m_taken.push_back(*key);
        return Turn::Passed;
    case Try::NoLocks:
        return Turn::Passed;
    case Try::HeldElsewhere:
        return Turn::HeldElsewhere;
    case Try::Failed:
        break;
    }
    return Turn::Failed;
}

FileResult FolderLocks::lock(const QStringList &folders, const PendingPass &pendingPass,
                             std::chrono::milliseconds wait, KeptFolders *kept)
{
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    m_holder.reset();
    for (;;) {
        Key key;
        int error = 0;
        Turn turn = Turn::Passed;
        for (const QString &folder : folders) {
            turn = take(folder, kept, &key, &error);
            if (turn != Turn::Passed)
                break;
        }
        if (turn == Turn::Passed)
            return {};
        releaseAll();
        if (turn == Turn::Failed)
            return FileResult(error);
        if (turn == Turn::Kept)
            return FileResult(FileResult::kFolderInUse);
        // Holding a folder already (a feed saved from a pending-event pass of a walk), this process
        // does not wait: the other copy might be waiting for that very folder.
        if (!g_held.empty() || std::chrono::steady_clock::now() >= giveUp)
            return giveUpOn(key, kept);
        if (pendingPass)
            pendingPass();
        ::poll(nullptr, 0, kRetryMilliseconds);
    }
}

FileResult FolderLocks::giveUpOn(const Key &key, KeptFolders *kept)
{
    m_holder = FindLockHolder(key.first, key.second);
    if (kept != nullptr)
        kept->add(key.first, key.second, m_holder);
    return FileResult(FileResult::kFolderInUse);
}

std::chrono::milliseconds WaitForAnotherCopy()
{
    return g_wait;
}

namespace folder_lock_testing
{

void SetWaitForAnotherCopy(std::chrono::milliseconds wait)
{
    g_wait = wait;
}

} // namespace folder_lock_testing

} // namespace lumivu
