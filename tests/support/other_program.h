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

// Another program's save of the file at path written over it in place, from a process of its
// own, as an editor does: it opens the file for writing, which waits while the file is under a
// write lease, then writes `edited` over it and cuts it to size. The constructor returns once the
// save is done, or once the other program is seen waiting for the lease to be let go; the
// destructor, or wait(), returns once it is done.
class EditorInAnotherProcess
{
public:
    EditorInAnotherProcess(const QString &path, const QByteArray &edited);
    ~EditorInAnotherProcess() { wait(); }
    EditorInAnotherProcess(const EditorInAnotherProcess &) = delete;
    EditorInAnotherProcess &operator=(const EditorInAnotherProcess &) = delete;

    // It found the file leased, and waited.
    bool heldOff() const { return m_heldOff; }
    // It could not open the file at all (there was none under the name).
    bool failed() const { return m_failed; }
    void wait();

private:
    pid_t m_child = -1;
    bool m_heldOff = false;
    bool m_failed = false;
};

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
