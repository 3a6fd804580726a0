#pragma once

#include "core/file_io.h"

#include <QtGlobal>

#include <sys/types.h>

// While it lives, the disk takes `room` more bytes through the file operations and then fails
// every write with ENOSPC, as a full disk does: the write that reaches the limit stops short and
// the next one fails. With `once`, only the first failure happens and writes succeed after it.
class FullDisk
{
public:
    explicit FullDisk(qint64 room, bool once = false);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    int failures() const;

private:
    lumivu::file_io_testing::WriteFunction m_previous;
};
