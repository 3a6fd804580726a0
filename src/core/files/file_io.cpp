#include "core/files/file_io.h"

#include "core/files/file_primitives.h"
#include "core/files/system_calls.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

// Left as a known limit: another program that writes a file in place at the very moment it is
// read; the torn read cannot be seen.
namespace lumivu
{

using namespace file_primitives;

FileResult FileResult::changedMeanwhile()
{
    FileResult result;
    result.m_outcome = FileOutcome::ChangedMeanwhile;
    return result;
}

FileResult FileResult::damaged(int error)
{
    FileResult result(error);
    result.m_outcome = FileOutcome::Damaged;
    return result;
}

FileResult FileResult::writtenMeanwhile()
{
    FileResult result;
    result.m_outcome = FileOutcome::WrittenMeanwhile;
    return result;
}

bool FileIdentity::isRegular() const
{
    return S_ISREG(mode);
}

bool FileIdentity::sameFile(const FileIdentity &other) const
{
    return device == other.device && inode == other.inode;
}

bool FileIdentity::sameVersion(const FileIdentity &other) const
{
    return sameFile(other) && size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds &&
           changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds;
}

FileContent FileContent::of(const QByteArray &bytes)
{
    return FileContent(bytes.size(), [bytes](const Sink &sink) {
        for (qint64 at = 0; at < bytes.size(); at += kPiece) {
            const FileResult put =
                sink(bytes.constData() + at, std::min<qint64>(kPiece, bytes.size() - at));
            if (!put.ok())
                return put;
        }
        return FileResult{};
    });
}

FileResult FileContent::produce(const Sink &sink) const
{
    qint64 produced = 0;
    const FileResult done = m_produce([&](const char *data, qint64 size) {
        // Not one byte beyond the size announced.
        if (size > m_size - produced)
            return Errno(FileResult::kInternalError);
        produced += size;
        return sink(data, size);
    });
    if (done.ok() && produced != m_size)
        return Errno(FileResult::kInternalError);
    return done;
}

FileResult StatFile(const QString &path, FileIdentity *identity)
{
    struct stat st;
    if (system_calls::FstatAt(AT_FDCWD, Native(path).constData(), &st, 0) != 0)
        return LastError();
    *identity = IdentityOf(st);
    return {};
}

namespace
{

// The kernel's rule for links in sticky folders, for every folder that others can write: a link
// there is followed only when the running user or the folder's owner made it. Any other user could
// have put it there to lead a write to a file of the running user's.
FileResult TrustedLink(const QByteArray &link, const struct stat &linkStat)
{
    struct stat folder;
    if (system_calls::FstatAt(AT_FDCWD, FolderOf(link).constData(), &folder, 0) != 0)
        return LastError();
    const bool othersWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersWrite && linkStat.st_uid != ::geteuid() && linkStat.st_uid != folder.st_uid)
        return Errno(outcome_error::kUntrustedLink);
    return {};
}

FileResult Access(const QString &path, int mode)
{
    if (::faccessat(AT_FDCWD, Native(path).constData(), mode, AT_EACCESS) != 0)
        return LastError();
    return {};
}

} // namespace

FileResult FindTarget(const QString &path, QString *target, FileIdentity *identity)
{
    // As opening the file would: every link of the chain, up to the system's limit.
    constexpr int kMaxLinks = 40;
    QByteArray current = Native(path);
    struct stat st;
    for (int links = 0;; ++links) {
        if (system_calls::FstatAt(AT_FDCWD, current.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const FileResult failure = LastError();
            *target = QFile::decodeName(current);
            return failure;
        }
        if (!S_ISLNK(st.st_mode))
            break;
        if (links == kMaxLinks)
            return Errno(ELOOP);
        if (FileResult trusted = TrustedLink(current, st); !trusted.ok())
            return trusted;
        char pointsTo[PATH_MAX];
        const ssize_t length = ::readlink(current.constData(), pointsTo, sizeof pointsTo);
        if (length < 0)
            return LastError();
        if (length == 0 || length == ssize_t(sizeof pointsTo))
            return Errno(ENAMETOOLONG);
        const QByteArray next(pointsTo, length);
        current = next.startsWith('/') ? next : FolderOf(current) + '/' + next;
    }
    *target = QFile::decodeName(current);
    if (S_ISDIR(st.st_mode))
        return Errno(EISDIR);
    if (!S_ISREG(st.st_mode))
        return Errno(FileResult::kNotRegularFile);
    *identity = IdentityOf(st);
    return {};
}

FileResult MayWrite(const QString &path)
{
    return Access(path, W_OK);
}

FileResult MayWriteIn(const QString &folder)
{
    return Access(folder, W_OK | X_OK);
}

FileResult ReadRegularFile(const QString &path, QByteArray *bytes, FileIdentity *identity,
                           const PendingPass &pendingPass)
{
    FileIdentity named;
    if (FileResult found = StatFile(path, &named); !found.ok())
        return found;
    if (!named.isRegular())
        return Errno(FileResult::kNotRegularFile);
    // Without blocking: if a pipe took the file's place since, opening it must not wait for a
    // writer.
    Descriptor fd(::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return LastError();
    FileIdentity before;
    if (FileResult stat = FileStat(fd.get(), &before); !stat.ok())
        return stat;
    if (!before.isRegular())
        return Errno(FileResult::kNotRegularFile);
    if (FileResult read = ReadAllFrom(fd.get(), before.size, bytes, pendingPass); !read.ok())
        return read;
    if (FileResult stat = FileStat(fd.get(), identity); !stat.ok())
        return stat;
    if (identity->sameVersion(before) && identity->size == bytes->size())
        return {};
    // The attributes moved while it was read: written to meanwhile, or only a cache that let go
    // of what it held (a network or FUSE mount). Read once more: the same bytes again are that
    // version; otherwise they are no version of the file, so they get an identity that no file
    // has, and a later comparison reports the change.
    QByteArray again;
    FileIdentity after;
    if (::lseek(fd.get(), 0, SEEK_SET) != 0 ||
        !ReadAllFrom(fd.get(), identity->size, &again, pendingPass).ok() ||
        !FileStat(fd.get(), &after).ok() || again != *bytes || !after.sameVersion(*identity) ||
        after.size != bytes->size()) {
        identity->device = 0;
        identity->inode = 0;
    }
    return {};
}

void AdviseLargePages(char *data, qsizetype size)
{
#if defined(MADV_HUGEPAGE)
    constexpr quintptr kLargePage = 2 * 1024 * 1024;
    if (size < qsizetype(4 * kLargePage))
        return;
    const quintptr first = (quintptr(data) + kLargePage - 1) & ~(kLargePage - 1);
    const quintptr last = (quintptr(data) + quintptr(size)) & ~(kLargePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace lumivu
