#include "core/leftover_recovery.h"

#include "core/backup_naming.h"
#include "core/file_primitives.h"
#include "core/leftover_name.h"
#include "core/system_calls.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumivu
{

namespace
{

using namespace file_primitives;
namespace sys = system_calls;

using Leftover = std::pair<QByteArray, LeftoverName>; // the hidden name and what it says

std::vector<Leftover> ListLeftovers(int folder, qint64 minimumAgeSeconds)
{
    std::vector<Leftover> found;
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return found;
    DIR *dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return found;
    }
    const qint64 now = qint64(::time(nullptr));
    while (const dirent *entry = ::readdir(dir)) {
        // Every leftover name is hidden and holds the marker: the rest of a large album folder is
        // passed over at the cost of a look at two bytes.
        if (entry->d_name[0] != '.' || std::strstr(entry->d_name, ".lumivu-") == nullptr)
            continue;
        const QByteArray name(entry->d_name);
        const std::optional<LeftoverName> leftover = LeftoverName::parse(name);
        if (!leftover)
            continue;
        FileIdentity identity;
        if (!StatAt(folder, name, &identity).ok() || !identity.isRegular())
            continue;
        if (minimumAgeSeconds > 0 && identity.changedSeconds > now - minimumAgeSeconds)
            continue;
        found.emplace_back(name, *leftover);
    }
    ::closedir(dir);
    return found;
}

// The file `name` in folder takes the first free backup name of its file.
void MoveToFirstFreeBackup(int folder, const QByteArray &name, const QByteArray &leaf)
{
    const BackupNaming naming(QFile::decodeName(leaf));
    for (qint64 k = 0;; ++k) {
        if (MoveNoReplace(folder, name, folder, Native(naming.name(k))).error() != EEXIST)
            return;
    }
}

// The file written in place put back from the copy its mark names; false when the copy is gone or
// the file could not be put back, and the mark then stays.
bool PutBackFromCopy(int folder, const QByteArray &mark, const QByteArray &leaf,
                     const PendingPass &pendingPass, QByteArray *copyPath)
{
    Descriptor markFd;
    QByteArray text;
    if (!OpenRegularAt(folder, mark, O_RDONLY, &markFd).ok() ||
        !ReadAllFrom(markFd.get(), 4096, &text, pendingPass).ok() || text.isEmpty())
        return false;
    *copyPath = text;
    Descriptor copy(::open(text.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    FileIdentity copied;
    QByteArray bytes;
    if (!copy.valid() || !FileStat(copy.get(), &copied).ok() || !copied.isRegular() ||
        !ReadAllFrom(copy.get(), copied.size, &bytes, pendingPass).ok())
        return false;
    Descriptor file;
    const FileResult opened = OpenRegularAt(folder, leaf, O_RDWR, &file);
    if (opened.error() == ENOENT)
        return true; // removed since: nothing to put back
    if (!opened.ok())
        return false;
    if (HoldsBytes(file.get(), bytes, pendingPass))
        return true;
    // In place, so that the file's other names see it too; with its own mode, which the write may
    // take the set-ID bits from.
    FileIdentity before;
    return FileStat(file.get(), &before).ok() && ::lseek(file.get(), 0, SEEK_SET) == 0 &&
           WriteAll(file.get(), bytes.constData(), bytes.size(), pendingPass).ok() &&
           sys::Ftruncate(file.get(), bytes.size()) == 0 && RestoreMode(file.get(), before) &&
           Sync(file.get()).ok();
}

} // namespace

QList<QByteArray> RecoverLeftovers(const QString &folderPath, qint64 minimumAgeSeconds,
                                   const PendingPass &pendingPass, QList<QByteArray> *putBack)
{
    QList<QByteArray> lost;
    Descriptor folder;
    if (!OpenFolder(Native(folderPath), &folder).ok())
        return lost;
    const std::vector<Leftover> leftovers = ListLeftovers(folder.get(), minimumAgeSeconds);
    if (leftovers.empty())
        return lost;

    // The marks first: the copies they name must still be there. A copy whose file could not be
    // put back stays with its mark.
    QList<QByteArray> keptCopies;
    for (const auto &[name, leftover] : leftovers) {
        if (leftover.role != LeftoverName::Role::Mark)
            continue;
        QByteArray copyPath;
        if (!PutBackFromCopy(folder.get(), name, leftover.leaf, pendingPass, &copyPath)) {
            lost << leftover.leaf;
            keptCopies << copyPath;
            continue;
        }
        sys::UnlinkAt(folder.get(), name.constData(), 0);
        if (putBack != nullptr)
            *putBack << leftover.leaf;
    }
    for (const auto &[name, leftover] : leftovers) {
        const int at = folder.get();
        FileIdentity there;
        switch (leftover.role) {
        case LeftoverName::Role::Mark:
        case LeftoverName::Role::Kept: // another program's file, for the user
            break;
        case LeftoverName::Role::Copy:
            if (keptCopies.contains(Native(folderPath) + '/' + name))
                break;
            sys::UnlinkAt(at, name.constData(), 0);
            break;
        case LeftoverName::Role::Part:
            sys::UnlinkAt(at, name.constData(), 0);
            break;
        case LeftoverName::Role::Swap:
            // Still the new file itself (never exchanged, or exchanged back): it holds no only
            // copy. Otherwise the old file came out under it.
            if (!StatAt(at, name, &there).ok())
                break;
            if (there.inode == leftover.inode || !leftover.keepOriginal)
                sys::UnlinkAt(at, name.constData(), 0);
            else
                MoveToFirstFreeBackup(at, name, leftover.leaf);
            break;
        case LeftoverName::Role::Aside:
            // Moved aside and never replaced: it goes back.
            if (!StatAt(at, leftover.leaf, &there).ok() && errno == ENOENT &&
                MoveNoReplace(at, name, at, leftover.leaf).ok()) {
                if (putBack != nullptr)
                    *putBack << leftover.leaf;
                break;
            }
            if (leftover.keepOriginal)
                MoveToFirstFreeBackup(at, name, leftover.leaf);
            else
                sys::UnlinkAt(at, name.constData(), 0);
            break;
        }
        if (pendingPass)
            pendingPass();
    }
    SyncFolder(folder.get());
    return lost;
}

} // namespace lumivu
