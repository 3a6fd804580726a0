#pragma once

// Holds other programs off a file while it is written in place. With a write lease on the file,
// another program's open of it waits until the lease is let go (or until the system's lease-break
// time, 45 seconds by default, has passed), so that an editor's save lands after the write rather
// than in the middle of it. A lease is had only where the system grants one: on a local file
// system, for the file's owner or a process allowed to lease any file (root), and while no other
// descriptor has the file open, this process's own included. Elsewhere (a FUSE or network mount,
// another user's file, a file open in another program) the write goes on without one.
namespace lumivu
{

class WriteLease
{
public:
    // Tries to take a lease on the open file; held() tells whether it was granted.
    explicit WriteLease(int fd);
    ~WriteLease() { release(); }
    WriteLease(const WriteLease &) = delete;
    WriteLease &operator=(const WriteLease &) = delete;

    bool held() const { return m_fd >= 0; }
    // Lets it go: an open that waited for it goes on.
    void release();

private:
    int m_fd = -1;
};

} // namespace lumivu
