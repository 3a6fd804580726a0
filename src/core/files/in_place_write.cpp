#include "core/files/in_place_write.h"

#include "core/files/authorship.h"
#include "core/files/checked_moves.h"
#include "core/files/file_rights.h"
#include "core/files/leftover_name.h"
#include "core/files/sha256.h"
#include "core/files/staged_file.h"
#include "core/files/system_calls.h"
#include "core/files/torn_write.h"
#include "core/files/write_lease.h"
#include "core/files/write_mark.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace lumivu::write_request
{

namespace
{

using namespace file_primitives;
namespace sys = system_calls;

// A file of a write in place under a hidden name of its own beside the target: its name, and the
// file itself, so that only that file is ever removed under the name.
struct HiddenFile {
    QByteArray name;
    FileIdentity identity;
    Descriptor held; // open while it is ours, so that its number cannot pass to another file

    bool exists() const { return !name.isEmpty(); }
};

// A complete new file of the role given beside the target, under a fresh hidden name (another is
// drawn where one is taken), with the mode given: like any new file, it is never found half
// written.
FileResult WriteHiddenFile(const OpenedTarget &target, LeftoverName::Role role,
                           const QByteArray &bytes, quint32 mode, const PendingPass &pendingPass,
                           HiddenFile *written)
{
    FileIdentity attributes;
    attributes.mode = mode;
    QByteArray name;
    const FileResult made = WriteCompleteFile(
        target.folder.get(), target.leaf, bytes, attributes, false, -1,
        [&](StagedFile &file) {
            written->identity = file.identity();
            return ClaimFreshName(
                LeftoverName{target.leaf, role},
                [&](const QByteArray &fresh) { return file.claim(target.folder.get(), fresh); },
                &name);
        },
        pendingPass);
    written->name.clear();
    if (!made.ok())
        return made;
    written->name = name;
    OpenRegularAt(target.folder.get(), name, O_RDONLY, &written->held);
    return made;
}

void RemoveHiddenFile(const OpenedTarget &target, HiddenFile *file)
{
    if (file->exists())
        RemoveChecked(target.folder.get(), file->name, target.leaf, file->identity);
    file->name.clear();
    file->held.reset();
}

// The copies a write in place makes before it starts: the backup, where the request keeps one,
// and the copy its mark names, in the file's own folder. The backup is that copy where it lies
// beside the file and only a trusted owner could have written it (authorship.h); otherwise (a page
// reached through a link, a backup its group may write) a hidden copy beside the file is made too.
struct InPlaceCopies {
    QString backupPath;
    HiddenFile hidden;
    QByteArray marked; // the name of the copy the mark names

    QString markedPath(const OpenedTarget &target) const { return target.pathOf(marked); }
};

// True when the backup just made under `name` in the target's folder can be the copy a mark names.
bool BackupCanBeMarked(const OpenedTarget &target, const QByteArray &name)
{
    Descriptor fd;
    FileIdentity backup;
    return OpenRegularAt(target.folder.get(), name, O_RDONLY, &fd).ok() &&
           FreshStat(fd.get(), &backup).ok() && backup.linkCount == 1 &&
           OnlyTrustedCouldWrite(fd.get(), backup, TrustIn(target.folder.get()));
}

FileResult MakeCopies(const WriteRequest &request, const OpenedTarget &target,
                      InPlaceCopies *copies)
{
    if (request.keepsOriginal()) {
        QString name;
        if (FileResult copied = WriteNewFileUnderFreeName(
                QFile::decodeName(request.backupFolder), *request.naming, request.first,
                request.found.bytes, request.found.identity, target.original.get(), &name,
                request.pendingPass);
            !copied.ok())
            return copied;
        copies->backupPath = QFile::decodeName(request.backupFolder + '/' + Native(name));
        if (SameFolder(request.backupFolder, target.folder.get()) &&
            BackupCanBeMarked(target, Native(name))) {
            copies->marked = Native(name);
            return {};
        }
    }
    if (FileResult copied = WriteHiddenFile(target, LeftoverName::Role::Copy, request.found.bytes,
                                            0600, request.pendingPass, &copies->hidden);
        !copied.ok())
        return copied;
    copies->marked = copies->hidden.name;
    return {};
}

// The mark beside a file written in place: it names the copy the file is put back from, should
// the write be cut short, what proves that copy, and the new text's blocks, so that the next run
// tells a torn write of ours from another program's text. Its name is random, like every hidden
// name, so that a file another user made under a name of ours never stands in the way. Synced,
// name and all, before the write starts.
FileResult WriteMark(const WriteRequest &request, const OpenedTarget &target,
                     const InPlaceCopies &copies, const NewTextBlocks &newText,
                     HiddenFile *markFile)
{
    InPlaceMark mark;
    mark.copy = copies.marked;
    mark.fileDevice = request.found.identity.device;
    mark.fileInode = request.found.identity.inode;
    mark.copySize = request.found.bytes.size();
    mark.copySha256 = Sha256Of(request.found.bytes, request.pendingPass);
    mark.newText = newText;
    if (FileResult written = WriteHiddenFile(target, LeftoverName::Role::Mark, mark.text(), 0600,
                                             request.pendingPass, markFile);
        !written.ok())
        return written;
    SyncFolder(target.folder.get());
    return {};
}

// The mark taken away, and the hidden copy with it.
void RemoveMark(const OpenedTarget &target, HiddenFile *markFile, InPlaceCopies *copies)
{
    RemoveHiddenFile(target, markFile);
    RemoveHiddenFile(target, &copies->hidden);
    SyncFolder(target.folder.get());
}

// Where a write in place stopped: the new content stands up to `cut`, the old beyond, and the file
// is `size` bytes long.
struct StoppedAt {
    qint64 cut = 0;
    qint64 size = 0;
};

// What a failed or overtaken write in place leaves: the old content put back where the file holds
// only what this write put there and what it had (a torn write of ours: as the write stopped, or
// in any state such a write passes through); another program's text is left as it is. `failure`
// is what the write ends in once the old content is back.
FileResult UndoTornWrite(const WriteRequest &request, int fd, const NewTextBlocks &newText,
                         const StoppedAt &stopped, const Rights *rights, const FileResult &failure)
{
    const QByteArray &old = request.found.bytes;
    const bool ours =
        HoldsContent(fd, WriteStoppedAt(request.content, old, stopped.cut, stopped.size),
                     request.pendingPass) ||
        IsOurTornWrite(fd, old, newText, request.pendingPass);
    if (!ours)
        return FileResult::writtenMeanwhile();
    if (!PutBackInPlace(fd, old, request.found.identity, true, request.pendingPass))
        return FileResult::damaged(failure.error() != 0 ? failure.error() : EIO);
    // The rights as they were: a write takes the file's capabilities away.
    if (rights != nullptr)
        SetRights(fd, *rights);
    return failure;
}

// The file written over, after room for all of it is reserved, with its rights applied again
// (a write takes a file's capabilities away), and read back. A failure puts the old content back
// where the file is a torn write of ours; an edit saved by rename over the name meanwhile gets
// its old text back too, as the name no longer shows it.
FileResult WriteOver(const WriteRequest &request, const OpenedTarget &target, int fd,
                     const NewTextBlocks &newText)
{
    const FileIdentity &found = request.found.identity;
    Rights rights;
    const bool rightsRead = ReadRights(fd, &rights);
    // Room for the whole new content first, so that a full disk fails before anything changes.
    // The room is taken without changing the file's size, so a refusal leaves the file as it was.
    if (sys::Fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, std::max<qint64>(request.content.size(), 1)) !=
            0 &&
        !Unsupported(errno)) {
        const FileResult failed = LastError();
        // Gives back what was taken beyond the end, and the time that this touches.
        sys::Ftruncate(fd, found.size);
        RestoreTime(fd, found);
        return failed;
    }
    StoppedAt stopped{0, found.size};
    FileResult status = ::lseek(fd, 0, SEEK_SET) == 0 ? FileResult{} : LastError();
    if (status.ok()) {
        status = WriteContentInBlocks(fd, request.content, kTornWriteBlock, request.pendingPass);
        const off_t reached = ::lseek(fd, 0, SEEK_CUR);
        stopped.cut = std::max<qint64>(reached, 0);
        stopped.size = std::max(found.size, stopped.cut);
    }
    if (status.ok()) {
        if (sys::Ftruncate(fd, request.content.size()) != 0)
            status = LastError();
        else
            stopped.size = request.content.size();
    }
    if (status.ok()) {
        RestoreMode(fd, found);
        if (rightsRead)
            SetRights(fd, rights);
        status = Sync(fd);
    }
    const Rights *rightsBefore = rightsRead ? &rights : nullptr;
    if (status.ok() && !HoldsContent(fd, request.content, request.pendingPass))
        return UndoTornWrite(request, fd, newText, stopped, rightsBefore, Errno(EIO));
    if (!status.ok())
        return UndoTornWrite(request, fd, newText, stopped, rightsBefore, status);
    if (!IsStillUnderName(target.folder.get(), target.leaf, request.found))
        return UndoTornWrite(request, fd, newText, stopped, rightsBefore,
                             FileResult::changedMeanwhile());
    return {};
}

// Another program wrote the file while it was written in place: its text stays, and the text
// from before stays in view, under the backup, or under a name of its own for good (KeepForGood).
// Nothing where the hidden copy cannot be moved: it then stays with its mark, which keeps it from
// ever being taken for a leftover.
std::optional<QString> KeepCopyInView(const OpenedTarget &target, InPlaceCopies *copies)
{
    if (!copies->backupPath.isEmpty())
        return copies->backupPath;
    const std::optional<QByteArray> kept =
        KeepForGood(target.folder.get(), copies->hidden.name, target.leaf, copies->hidden.identity);
    if (!kept)
        return std::nullopt;
    copies->hidden.name.clear();
    return target.pathOf(*kept);
}

// How a write in place ends, once the lease is let go: damaged, the mark stays for the next run;
// written by another program meanwhile, the copy is kept in view first; otherwise the mark and a
// hidden copy go.
StrategyEnd Ended(const OpenedTarget &target, FileResult written, Descriptor &fd,
                  HiddenFile *markFile, InPlaceCopies *copies)
{
    switch (written.outcome()) {
    case FileOutcome::Damaged:
        // The mark stays, and the next run puts the file back from the copy.
        return Finished(written, copies->markedPath(target));
    case FileOutcome::WrittenMeanwhile: {
        const std::optional<QString> kept = KeepCopyInView(target, copies);
        if (!kept)
            return Finished(written, copies->markedPath(target));
        RemoveMark(target, markFile, copies);
        return Finished(written, *kept);
    }
    case FileOutcome::Done:
        written = fd.close();
        break;
    case FileOutcome::ChangedMeanwhile:
    case FileOutcome::Failed:
        break;
    }
    RemoveMark(target, markFile, copies);
    return Finished(written, copies->backupPath);
}

} // namespace

StrategyEnd WriteInPlace(const WriteRequest &request, OpenedTarget &target)
{
    Descriptor fd;
    if (FileResult opened = OpenRegularAt(target.folder.get(), target.leaf, O_RDWR, &fd);
        !opened.ok())
        return Finished(opened.error() == ENOENT ? FileResult::changedMeanwhile() : opened);
    // The bytes are compared right before the write, with other programs held off.
    if (FileIdentity now; !FileStat(fd.get(), &now).ok() || !now.sameFile(request.found.identity))
        return Finished(FileResult::changedMeanwhile());

    InPlaceCopies copies;
    if (FileResult copied = MakeCopies(request, target, &copies); !copied.ok()) {
        StrategyEnd end = Finished(copied, copies.backupPath);
        end.result.backupFailed = request.keepsOriginal() && copies.backupPath.isEmpty();
        return end;
    }
    NewTextBlocks newText;
    HiddenFile markFile;
    FileResult marked =
        DigestBlocks(request.content, request.found.bytes.size(), &newText, request.pendingPass);
    if (marked.ok())
        marked = WriteMark(request, target, copies, newText, &markFile);
    if (!marked.ok()) {
        RemoveHiddenFile(target, &copies.hidden);
        return Finished(marked, copies.backupPath);
    }

    // This process's own second descriptor on the file would keep the lease from being granted.
    target.original.reset();
    WriteLease lease(fd.get());
    FileResult written = IsTheOriginal(fd.get(), request.found, request.pendingPass) &&
                                 IsStillUnderName(target.folder.get(), target.leaf, request.found)
                             ? WriteOver(request, target, fd.get(), newText)
                             : FileResult::changedMeanwhile();
    lease.release();
    return Ended(target, written, fd, &markFile, &copies);
}

} // namespace lumivu::write_request
