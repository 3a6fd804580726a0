#pragma once

#include "core/files/system_calls.h"

#include <QtGlobal>

#include <cerrno>

// While it lives, the disk takes `room` more bytes through the file operations and then fails
// every write with `error`: the write that reaches the limit stops short and the next one fails.
// A full disk (ENOSPC) also refuses to reserve more room than it has left. With `once`, only the
// first failure happens and the disk works again after it.
class FullDisk
{
public:
    explicit FullDisk(qint64 room, bool once = false, int error = ENOSPC);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    int failures() const;

private:
    lumivu::system_calls_testing::SystemCalls m_previous;
};
