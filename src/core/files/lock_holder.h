#pragma once

#include "core/outcome.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// Who holds a folder's lock, from the system's table of locks (/proc/locks): so that a page or a
// feed left alone says which program kept it out, and does not take every holder for another copy
// of this application.
namespace lumivu
{

// The process that holds an flock on the folder with that device and inode, its command name, its
// user, and whether it is this application: this very process, or one of the same command name
// and the same real and effective user. The user told is its effective one, or its real one when
// only that one differs from this process's; another user's is named from the user database.
// Nothing when no holder can be told (the lock is gone by now, or the process is not visible from
// here).
std::optional<LockHolder> FindLockHolder(quint64 device, quint64 inode);
std::optional<LockHolder> FindLockHolder(const QString &folder);

} // namespace lumivu
