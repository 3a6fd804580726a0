#pragma once

#include "core/file_io.h"

#include <QtGlobal>

#include <cerrno>
#include <functional>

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
    lumivu::file_io_testing::SystemCalls m_previous;
};

// While it lives, every hard link the file operations make goes through `link`, which gets the
// paths and flags and may fail (return -1 with errno set) or do more around the real link.
class LinkHook
{
public:
    using Link = std::function<int(const char *from, const char *to, int flags)>;
    explicit LinkHook(Link link);
    ~LinkHook();
    LinkHook(const LinkHook &) = delete;
    LinkHook &operator=(const LinkHook &) = delete;

    // The system's link, for a hook that makes it.
    static int RealLink(const char *from, const char *to, int flags);

private:
    lumivu::file_io_testing::SystemCalls m_previous;
};
