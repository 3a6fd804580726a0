#pragma once

#include "core/files/file_io.h"
#include "core/files/folder_lock.h"
#include "core/files/leftover_recovery.h"
#include "core/outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumivu
{

// The folders one walk of the page list has put right already: what a killed run left there is
// looked for once a walk, not once a page, since a look reads the whole folder. What could not be
// put back there, and what another program wrote since, is kept with the folder, so that every
// page of the walk is refused as a single enable would refuse it. The folders another program kept
// past the wait are kept too: the walk waits for each of them once, and refuses its other pages
// there at once.
class RecoveredFolders
{
public:
    // What the walk's look in folder found, once it has looked there; nothing before.
    std::optional<Recovered> foundIn(const QString &folder) const;
    void add(const QString &folder, const Recovered &found);
    // Looked at again by the walk's next page there: a write of this walk's left a mark in it (a
    // write in place that could not be put back), which the look puts right.
    void forget(const QString &folder);

    KeptFolders &kept() { return m_kept; }

private:
    struct Folder {
        quint64 device;
        quint64 inode;
        Recovered found;
    };
    QList<Folder> m_done;
    KeptFolders m_kept;
};

// Takes the folders a page or a feed is written in (FolderLocks, with the bounded wait) and puts
// right what a killed run left in those this process has just taken (RecoverLeftovers). Done, or
// why the file must be left alone: another copy kept a folder (FolderInUse), a lock failed
// (CannotLockFolder), or the file at `target` was being written in place when a run was killed and
// cannot be put back (WriteInterrupted), or another program has written it since
// (EditedAfterInterruption, with the backup that holds the text from before), or another run's
// write of it is not this run's to put right (InterruptedByAnotherRun).
// `targetPutBack`, when given, tells whether the file at `target` was put back by that; with
// `recovered`, a folder it holds already is not looked at again, and what could not be put back
// there, or was written since, is still said; a folder another program kept past the wait is not
// waited for again.
Outcome EnterFolders(FolderLocks &locks, const QStringList &folders, const QString &target,
                     const PendingPass &pendingPass, bool *targetPutBack = nullptr,
                     RecoveredFolders *recovered = nullptr);

} // namespace lumivu
