#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// What another program, or another user, does while the file operations work.

// An edit of the file at path by another program.
enum class OtherProgramEdit {
    SaveByRename,           // the edited text written beside it, then renamed over it
    Touch,                  // only its modification time changed
    WriteInPlaceTimePutBack // written over, then its modification time put back
};
void EditAsOtherProgram(const QString &path, OtherProgramEdit edit, const QByteArray &edited);

// Takes the effective user and group id of another user for one scope, as a user who is not root
// would be.
class AsOtherUser
{
public:
    explicit AsOtherUser(uid_t uid);
    ~AsOtherUser();
    AsOtherUser(const AsOtherUser &) = delete;
    AsOtherUser &operator=(const AsOtherUser &) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

// The user and group that every system has.
constexpr uid_t kNobody = 65534;
