#include "core/files/work_folders.h"

#include "core/files/file_primitives.h"
#include "core/files/leftover_recovery.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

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

void RecoveredFolders::forget(const QString &folder)
{
    FileIdentity identity;
    if (!StatFile(folder, &identity).ok())
        return;
    m_done.removeIf([&](const Folder &done) {
        return done.device == identity.device && done.inode == identity.inode;
    });
}

namespace
{

// The folders taken, or why not.
Outcome LockFolders(FolderLocks &locks, const QStringList &folders, const PendingPass &pendingPass,
                    RecoveredFolders *recovered)
{
    Outcome outcome;
    KeptFolders *kept = recovered != nullptr ? &recovered->kept() : nullptr;
    if (FileResult locked = locks.lock(folders, pendingPass, WaitForAnotherCopy(), kept);
        !locked.ok()) {
        outcome.kind = locked.error() == FileResult::kFolderInUse ? OutcomeKind::FolderInUse
                                                                  : OutcomeKind::CannotLockFolder;
        outcome.error = locked.error();
        outcome.holder = locks.holder().value_or(LockHolder());
    }
    return outcome;
}

// What a killed run left in folder, put right now, or as this walk found it; nothing where this
// process is at work there already (a feed saved during a walk). `leaf` is the target's, where it
// lies in this folder: a kill can leave it moved aside under a hidden name that keeps only part
// of a long name.
std::optional<Recovered> RecoverFolder(const FolderLocks &locks, const QString &folder,
                                       const QByteArray &leaf, const PendingPass &pendingPass,
                                       RecoveredFolders *recovered)
{
    qint64 minimumAge = 0;
    switch (locks.hold(folder)) {
    case FolderLocks::Hold::Taken:
        break;
    case FolderLocks::Hold::Unlocked:
        minimumAge = kUnlockedLeftoverAgeSeconds;
        break;
    case FolderLocks::Hold::Shared:
        return std::nullopt;
    }
    if (const auto known = recovered != nullptr ? recovered->foundIn(folder) : std::nullopt) {
        // What this walk put back is no news to its later pages.
        Recovered found = *known;
        found.putBack.clear();
        return found;
    }
    const Recovered found = RecoverLeftovers(folder, minimumAge, pendingPass,
                                             leaf.isEmpty() ? QList<QByteArray>() : QList{leaf});
    if (recovered != nullptr)
        recovered->add(folder, found);
    return found;
}

// What the look in its folder means for the target named `leaf`.
Outcome VerdictOn(const QByteArray &leaf, const Recovered &found)
{
    Outcome outcome;
    if (found.lost.contains(leaf)) {
        outcome.kind = OutcomeKind::WriteInterrupted;
        return outcome;
    }
    if (found.otherRuns.contains(leaf)) {
        outcome.kind = OutcomeKind::InterruptedByAnotherRun;
        return outcome;
    }
    for (const auto &[edited, backupPath] : found.editsKept) {
        if (edited == leaf) {
            outcome.kind = OutcomeKind::EditedAfterInterruption;
            outcome.backupPath = backupPath;
        }
    }
    return outcome;
}

} // namespace

Outcome EnterFolders(FolderLocks &locks, const QStringList &folders, const QString &target,
                     const PendingPass &pendingPass, bool *targetPutBack,
                     RecoveredFolders *recovered)
{
    if (targetPutBack != nullptr)
        *targetPutBack = false;
    if (Outcome locked = LockFolders(locks, folders, pendingPass, recovered); !locked.ok())
        return locked;
    const QFileInfo targetInfo(target);
    const QByteArray leaf = QFile::encodeName(targetInfo.fileName());
    // The target's folder, to know it among the folders whatever path names it.
    file_primitives::Descriptor place;
    file_primitives::OpenFolder(file_primitives::Native(targetInfo.absolutePath()), &place);
    QStringList each = folders;
    each.removeDuplicates();
    Outcome outcome;
    for (const QString &folder : std::as_const(each)) {
        const bool targetFolder =
            place.valid() &&
            file_primitives::SameFolder(file_primitives::Native(folder), place.get());
        const std::optional<Recovered> found = RecoverFolder(
            locks, folder, targetFolder ? leaf : QByteArray(), pendingPass, recovered);
        if (!found || !targetFolder)
            continue;
        if (targetPutBack != nullptr && found->putBack.contains(leaf))
            *targetPutBack = true;
        if (outcome.ok())
            outcome = VerdictOn(leaf, *found);
    }
    return outcome;
}

} // namespace lumivu
