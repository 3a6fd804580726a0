#pragma once

#include "core/file_io.h"
#include "core/folder_lock.h"
#include "core/outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace lumivu
{

// The folders one walk of the page list has put right already: what a killed run left there is
// looked for once a walk, not once a page, since a look reads the whole folder.
class RecoveredFolders
{
public:
    // False the first time a folder is asked for, true after.
    bool alreadyDone(const QString &folder);

private:
    QList<std::pair<quint64, quint64>> m_done; // device, inode
};

// Takes the folders a page or a feed is written in (FolderLocks, with the bounded wait) and puts
// right what a killed run left in those this process has just taken (RecoverLeftovers). Done, or
// why the file must be left alone: another copy kept a folder (FolderInUse), a lock failed
// (CannotLockFolder), or the file at `target` was being written in place when a run was killed and
// cannot be put back (WriteInterrupted).
// `targetPutBack`, when given, tells whether the file at `target` was put back by that; with
// `recovered`, a folder it holds already is not looked at again.
Outcome EnterFolders(FolderLocks &locks, const QStringList &folders, const QString &target,
                     const PendingPass &pendingPass, bool *targetPutBack = nullptr,
                     RecoveredFolders *recovered = nullptr);

} // namespace lumivu
