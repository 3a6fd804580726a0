#pragma once

#include "core/file_io.h"
#include "core/folder_lock.h"
#include "core/outcome.h"

#include <QString>
#include <QStringList>

namespace lumivu
{

// Takes the folders a page or a feed is written in (FolderLocks, with the bounded wait) and puts
// right what a killed run left in those this process has just taken (RecoverLeftovers). Done, or
// why the file must be left alone: another copy kept a folder (FolderInUse), a lock failed
// (CannotLockFolder), or the file at `target` was being written in place when a run was killed and
// cannot be put back (WriteInterrupted).
// `targetPutBack`, when given, tells whether the file at `target` was put back by that.
Outcome EnterFolders(FolderLocks &locks, const QStringList &folders, const QString &target,
                     const PendingPass &pendingPass, bool *targetPutBack = nullptr);

} // namespace lumivu
