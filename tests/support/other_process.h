#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

// Another process, a forked child that the test waits for, that holds a folder's lock under a
// command name of its own.

// A program that is not this application, holding the lock of a folder (an flock on its own open
// folder) from the moment it is made until it is destroyed; no waiting on time, only on pipes.
// With a user, it runs as that user (and the group of the same number), having opened the folder
// before: this test's folders are closed to other users.
class ProgramHoldingFolder
{
public:
    ProgramHoldingFolder(const QString &folder, const char *name,
                         std::optional<uid_t> user = std::nullopt);
    ~ProgramHoldingFolder();
    ProgramHoldingFolder(const ProgramHoldingFolder &) = delete;
    ProgramHoldingFolder &operator=(const ProgramHoldingFolder &) = delete;

    // True when the child holds the lock.
    bool ok() const { return m_holding; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_release = -1; // closed: the child lets go and ends
    bool m_holding = false;
};
