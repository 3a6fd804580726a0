#include "core/work_folders.h"

#include "core/file_primitives.h"
#include "core/leftover_recovery.h"

#include <QFile>
#include <QFileInfo>

namespace lumivu
{

namespace
{
// Where a folder has no locks, another copy could be at work there right now: only what has lain
// untouched this long is taken for a leftover.
constexpr qint64 kUnlockedLeftoverAgeSeconds = 3600;
} // namespace

std::optional<Recovered> RecoveredFolders::foundIn(const QString &folder) const
{
    FileIdentity identity;
    if (!StatFile(folder, &identity).ok())
        return std::nullopt;
    for (const Folder &done : m_done) {
        if (done.device == identity.device && done.inode == identity.inode)
            return done.found;
    }
    return std::nullopt;
}

void RecoveredFolders::add(const QString &folder, const Recovered &found)
{
    FileIdentity identity;
    if (StatFile(folder, &identity).ok())
        m_done.append(Folder{identity.device, identity.inode, found});
}

Outcome EnterFolders(FolderLocks &locks, const QStringList &folders, const QString &target,
                     const PendingPass &pendingPass, bool *targetPutBack,
                     RecoveredFolders *recovered)
{
    if (targetPutBack != nullptr)
        *targetPutBack = false;
    Outcome outcome;
    KeptFolders *kept = recovered != nullptr ? &recovered->kept() : nullptr;
    if (FileResult locked = locks.lock(folders, pendingPass, WaitForAnotherCopy(), kept);
        !locked.ok()) {
        outcome.kind = locked.error() == FileResult::kFolderInUse ? OutcomeKind::FolderInUse
                                                                  : OutcomeKind::CannotLockFolder;
        outcome.error = locked.error();
        outcome.holder = locks.holder().value_or(LockHolder());
        return outcome;
    }
    const QFileInfo targetInfo(target);
    const QByteArray leaf = QFile::encodeName(targetInfo.fileName());
    // The target's folder, to know it among the folders whatever path names it.
    file_primitives::Descriptor place;
    file_primitives::OpenFolder(file_primitives::Native(targetInfo.absolutePath()), &place);
    QStringList done;
    for (const QString &folder : folders) {
        if (done.contains(folder))
            continue;
        done << folder;
        qint64 minimumAge = 0;
        switch (locks.hold(folder)) {
        case FolderLocks::Hold::Taken:
            break;
        case FolderLocks::Hold::Unlocked:
            minimumAge = kUnlockedLeftoverAgeSeconds;
            break;
        case FolderLocks::Hold::Shared:
            // This process is at work there (a feed saved during a walk): nothing is a leftover.
            continue;
        }
        const bool targetFolder =
            place.valid() &&
            file_primitives::SameFolder(file_primitives::Native(folder), place.get());
        Recovered found;
        if (const auto known = recovered != nullptr ? recovered->foundIn(folder) : std::nullopt) {
            // What this walk put back is no news to its later pages.
            found = *known;
            found.putBack.clear();
        } else {
            // The target may be missing: a kill can leave it moved aside under a hidden name that
            // keeps only part of a long name.
            found = RecoverLeftovers(folder, minimumAge, pendingPass,
                                     targetFolder ? QList{leaf} : QList<QByteArray>());
            if (recovered != nullptr)
                recovered->add(folder, found);
        }
        if (!targetFolder)
            continue;
        if (targetPutBack != nullptr && found.putBack.contains(leaf))
            *targetPutBack = true;
        if (found.lost.contains(leaf)) {
            outcome.kind = OutcomeKind::WriteInterrupted;
            return outcome;
        }
        for (const auto &[edited, backupPath] : found.editsKept) {
            if (edited == leaf) {
                outcome.kind = OutcomeKind::EditedAfterInterruption;
                outcome.backupPath = backupPath;
                return outcome;
            }
        }
    }
    return outcome;
}

} // namespace lumivu
