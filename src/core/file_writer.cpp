#include "core/file_writer.h"

#include "core/checked_moves.h"
#include "core/file_primitives.h"
#include "core/file_rights.h"
#include "core/leftover_name.h"
#include "core/sha256.h"
#include "core/staged_file.h"
#include "core/system_calls.h"
#include "core/write_mark.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

// Left as known limits: another program writing the file in place at the very moment it is read,
// or at the very moment between the last check and the write in place of a file with a second
// hard link, is not seen; the checks after an exchange and after a move aside see an edit unless
// it lands after them.
namespace lumivu
{

namespace
{

using namespace file_primitives;
namespace sys = system_calls;

// One write: what it starts from, what it writes, and what becomes of the old content.
struct WriteRequest {
    const FoundFile &found;
    const FileContent &content;
    const BackupNaming *naming; // none: the old content is dropped
    QByteArray backupFolder;
    qint64 first;
    const PendingPass &pendingPass;

    bool keepsOriginal() const { return naming != nullptr; }
};

// The file to replace: its folder, its name there, and a descriptor open for reading that stays
// with the very file found, whatever is done to its name.
struct OpenedTarget {
    QByteArray folderPath;
    Descriptor folder;
    QByteArray leaf;
    Descriptor original; // none when there was no file

    QString pathOf(const QByteArray &name) const
    {
        return QFile::decodeName(folderPath + '/' + name);
    }
};

// What a strategy, or the staging of the new file, found it may not do here; the fact it teaches
// makes another choice the right one. Whatever refuses has changed nothing.
enum class Refusal {
    None,
    NoExchange,
    NoMoveAside,
    NameCannotBeReplaced,
    UnnamedFilesCannotBeNamed,
    OwnerCannotBeGiven,
    RightsCannotBeCopied,
};

void Learn(Refusal refusal, WriteFacts *facts)
{
    switch (refusal) {
    case Refusal::None:
        break;
    case Refusal::NoExchange:
        facts->canExchange = false;
        break;
    case Refusal::NoMoveAside:
        facts->canMoveAside = false;
        break;
    case Refusal::NameCannotBeReplaced:
        facts->nameCanBeReplaced = false;
        break;
    case Refusal::UnnamedFilesCannotBeNamed:
        facts->unnamedFilesCanBeNamed = false;
        break;
    case Refusal::OwnerCannotBeGiven:
        facts->ownerCanBeGiven = false;
        break;
    case Refusal::RightsCannotBeCopied:
        facts->rightsCanBeCopied = false;
        break;
    }
}

// How a strategy ended: a result, or a refusal.
struct StrategyEnd {
    Refusal refused = Refusal::None;
    WriteResult result;
};

StrategyEnd Finished(const FileResult &status, const QString &backupPath = {})
{
    StrategyEnd end;
    end.result.status = status;
    end.result.backupPath = backupPath;
    return end;
}

// Finished with another program's file kept under a name other than the file's.
StrategyEnd FinishedWithOtherText(const FileResult &status, const QString &backupPath)
{
    StrategyEnd end = Finished(status, backupPath);
    end.result.backupIsOtherText = !backupPath.isEmpty();
    return end;
}

StrategyEnd RefusedFor(Refusal refusal)
{
    StrategyEnd end;
    end.refused = refusal;
    return end;
}

FileResult OpenTarget(const FoundFile &found, const PendingPass &pendingPass, OpenedTarget *target)
{
    const QByteArray path = Native(found.target);
    target->folderPath = FolderOf(path);
    target->leaf = LeafOf(path);
    if (FileResult opened = OpenFolder(target->folderPath, &target->folder); !opened.ok())
        return opened;
    if (!found.exists)
        return {};
    const FileResult opened =
        OpenRegularAt(target->folder.get(), target->leaf, O_RDONLY, &target->original);
    if (opened.error() == ENOENT || opened.error() == FileResult::kNotRegularFile ||
        (opened.ok() && !IsSameVersion(target->original.get(), found, pendingPass)))
        return FileResult::changedMeanwhile();
    return opened;
}

// The one check of every strategy before it changes a name: the name still holds the very file
// found, and that file is still the version found.
bool StillAsFound(const WriteRequest &request, const OpenedTarget &target)
{
    return IsSameVersion(target.original.get(), request.found, request.pendingPass) &&
           IsStillUnderName(target.folder.get(), target.leaf, request.found);
}

// Gives the checked file under `name` in the target's folder the first free backup name, never
// replacing one and only while the name still holds that file, and puts the name on the disk.
FileResult MoveToBackupName(const WriteRequest &request, const OpenedTarget &target,
                            const QByteArray &name, const FileIdentity &checked,
                            QString *backupPath)
{
    Descriptor folder;
    if (FileResult opened = OpenFolder(request.backupFolder, &folder); !opened.ok())
        return opened;
    FileResult moved;
    const qint64 k = request.naming->firstFree(request.first, [&](const QString &candidate) {
        moved = MoveChecked(target.folder.get(), name, folder.get(), Native(candidate), checked);
        return moved.error() == EEXIST;
    });
    if (!moved.ok())
        return moved;
    *backupPath = QFile::decodeName(request.backupFolder + '/' + Native(request.naming->name(k)));
    // The target's folder is synced once the write ends; a backup folder elsewhere, here.
    FileIdentity backupFolder;
    FileIdentity targetFolder;
    if (!FileStat(folder.get(), &backupFolder).ok() ||
        !FileStat(target.folder.get(), &targetFolder).ok() || !backupFolder.sameFile(targetFolder))
        SyncFolder(folder.get());
    return {};
}

// Another program's file, or the old file, out of the place under a hidden name and unable to go
// back: it becomes a backup where the request keeps one, and takes a kept name otherwise, which no
// run takes for a leftover: another program's text is never removed. Either way the name is given,
// for the message. Only a regular file is moved, the one that stands under the name now: anything
// else put there meanwhile is not another program's text, and stays where it is.
QString KeepDisplacedFile(const WriteRequest &request, const OpenedTarget &target,
                          const QByteArray &name)
{
    const int folder = target.folder.get();
    Descriptor fd;
    FileIdentity there;
    if (!OpenRegularAt(folder, name, O_RDONLY, &fd).ok() || !FileStat(fd.get(), &there).ok())
        return target.pathOf(name);
    QString backupPath;
    if (request.keepsOriginal() && MoveToBackupName(request, target, name, there, &backupPath).ok())
        return backupPath;
    // A fresh random name takes one rename, where a link could be refused.
    for (;;) {
        const QByteArray kept = LeftoverName{target.leaf, LeftoverName::Role::Kept}.make();
        const FileResult moved = MoveChecked(folder, name, folder, kept, there, true);
        if (moved.ok()) {
            SyncFolder(folder);
            return target.pathOf(kept);
        }
        if (moved.error() != EEXIST)
            return target.pathOf(name); // the rename itself fails: it stays where it is
    }
}

// The old file, out of the place under a hidden name: it takes its backup name, or is dropped.
StrategyEnd FinishOriginal(const WriteRequest &request, const OpenedTarget &target,
                           const QByteArray &name)
{
    if (!request.keepsOriginal()) {
        RemoveChecked(target.folder.get(), name, target.leaf, request.found.identity);
        return Finished({});
    }
    QString backupPath;
    if (FileResult moved =
            MoveToBackupName(request, target, name, request.found.identity, &backupPath);
        !moved.ok()) {
        // The file is written, and its old content stands under the hidden name, which the next
        // run makes a backup.
        // (A name that no longer held the old file has no error of the system's to give.)
        StrategyEnd end =
            Finished(FileResult(moved.error() != 0 ? moved.error() : EIO), target.pathOf(name));
        end.result.backupLeftHidden = true;
        return end;
    }
    return Finished({}, backupPath);
}

// What staging the new file ended in: done, failed, or refused for a fact it learnt.
struct StageEnd {
    FileResult status;
    Refusal refused = Refusal::None;
};

// The new content into a staged file beside the target, with the owner, group, rights and mode of
// the file found, complete and synced. Where these cannot be kept it refuses, before the content
// is written where it can tell that early.
StageEnd Stage(const WriteRequest &request, const OpenedTarget &target, const WriteFacts &facts,
               StagedFile *staged)
{
    if (FileResult made =
            staged->create(target.folder.get(), target.leaf, facts.unnamedFilesCanBeNamed);
        !made.ok())
        return {made};
    const bool exists = target.original.valid();
    if (exists) {
        if (!staged->giveOwner(request.found.identity))
            return {{}, Refusal::OwnerCannotBeGiven};
        if (!CopyRights(target.original.get(), staged->fd()))
            return {{}, Refusal::RightsCannotBeCopied};
    }
    if (FileResult filled = staged->fill(request.content, request.pendingPass); !filled.ok())
        return {filled};
    const quint32 mode = exists ? request.found.identity.mode : quint32(0666 & ~CurrentUmask());
    bool rightsKept = true;
    const FileResult finished = staged->finish(request.content.size(), mode,
                                               exists ? target.original.get() : -1, &rightsKept);
    if (finished.ok() && !rightsKept)
        return {{}, Refusal::RightsCannotBeCopied};
    return {finished};
}

// There was no file: the complete new one takes the name, and a file that appeared meanwhile is
// never replaced.
StrategyEnd WriteNewFile(const OpenedTarget &target, StagedFile &staged)
{
    const FileResult claimed = staged.claim(target.folder.get(), target.leaf);
    if (claimed.error() == FileResult::kNoUnnamedLinks)
        return RefusedFor(Refusal::UnnamedFilesCannotBeNamed);
    if (claimed.error() == EEXIST)
        return Finished(FileResult::changedMeanwhile());
    if (claimed.ok())
        staged.keep();
    return Finished(claimed);
}

// The staged file takes a hidden name that tells it apart by its inode, and is exchanged with the
// file at the target in one step, so that no moment exists at which the name is empty or an edit
// saved just before is replaced unseen: the file that comes out is checked, and goes back when it
// is not the one found. Then it takes the backup name (or is dropped).
StrategyEnd Exchange(const WriteRequest &request, const OpenedTarget &target, StagedFile &staged)
{
    const int folder = target.folder.get();
    const QByteArray swap =
        LeftoverName{target.leaf, LeftoverName::Role::Swap, request.keepsOriginal(), staged.inode()}
            .make();
    const FileResult named = staged.claim(folder, swap);
    if (named.error() == FileResult::kNoUnnamedLinks)
        return RefusedFor(Refusal::UnnamedFilesCannotBeNamed);
    if (!named.ok())
        return Finished(named);
    if (!StillAsFound(request, target))
        return Finished(FileResult::changedMeanwhile());
    if (sys::RenameAt2(folder, swap.constData(), folder, target.leaf.constData(),
                       RENAME_EXCHANGE) != 0) {
        // A mount point, or two file systems: the name cannot be given to another file.
        if (errno == EBUSY || errno == EXDEV)
            return RefusedFor(Refusal::NameCannotBeReplaced);
        if (Unsupported(errno))
            return RefusedFor(Refusal::NoExchange);
        return Finished(LastError());
    }
    Descriptor out;
    FileIdentity outFile;
    const bool opened =
        OpenRegularAt(folder, swap, O_RDONLY, &out).ok() && FileStat(out.get(), &outFile).ok();
    if (opened && IsTheOriginal(out.get(), request.found, request.pendingPass)) {
        staged.keep();
        return FinishOriginal(request, target, swap);
    }
    // Saved by another program just before: its file goes back, if the new one still holds the
    // name and the swap name still that file; otherwise the name has been replaced since, and what
    // came out is kept under a name the report gives.
    if (!staged.isAt(folder, target.leaf) || !opened || !StillHolds(folder, swap, outFile))
        return FinishedWithOtherText(FileResult::changedMeanwhile(),
                                     KeepDisplacedFile(request, target, swap));
    if (sys::RenameAt2(folder, swap.constData(), folder, target.leaf.constData(),
                       RENAME_EXCHANGE) != 0) {
        // The new file holds the name, made from the version before the other program's, whose
        // file keeps a name the report gives.
        const FileResult undo = FileResult::damaged(errno);
        staged.keep();
        return FinishedWithOtherText(undo, KeepDisplacedFile(request, target, swap));
    }
    staged.withdraw();
    return Finished(FileResult::changedMeanwhile());
}

// Where names cannot be exchanged: the old file is moved aside, in one rename, to a fresh hidden
// name and checked there to the byte; the new file then takes the free name, never replacing one,
// and the old file is checked once more, since a program that writes in place keeps writing to
// the file it opened. Wherever anything changed, the other program's file is put back under the
// name. The move aside is never a link and an unlink: an edit saved by rename between the two
// would be unlinked.
StrategyEnd MoveAside(const WriteRequest &request, const OpenedTarget &target, StagedFile &staged)
{
    const int folder = target.folder.get();
    if (!StillAsFound(request, target))
        return Finished(FileResult::changedMeanwhile());
    const QByteArray aside =
        LeftoverName{target.leaf, LeftoverName::Role::Aside, request.keepsOriginal()}.make();
    if (FileResult moved = MoveToFreshName(folder, target.leaf, aside); !moved.ok()) {
        if (moved.error() == EBUSY || moved.error() == EXDEV)
            return RefusedFor(Refusal::NameCannotBeReplaced);
        if (Unsupported(moved.error()))
            return RefusedFor(Refusal::NoMoveAside);
        return Finished(moved);
    }
    // The file moved aside, as opened there: only that file ever goes back under the name.
    Descriptor out;
    FileIdentity asideFile;
    const bool opened =
        OpenRegularAt(folder, aside, O_RDONLY, &out).ok() && FileStat(out.get(), &asideFile).ok();
    const auto putBack = [&] {
        if (!opened || !MoveChecked(folder, aside, folder, target.leaf, asideFile).ok())
            return KeepDisplacedFile(request, target, aside);
        SyncFolder(folder);
        return QString();
    };
    if (!opened || !IsTheOriginal(out.get(), request.found, request.pendingPass))
        return FinishedWithOtherText(FileResult::changedMeanwhile(), putBack());
    const FileResult claimed = staged.claim(folder, target.leaf);
    if (claimed.error() == EEXIST) {
        // Another program saved under the name meanwhile, and its file stays; the old one is
        // still the version found.
        if (!request.keepsOriginal()) {
            RemoveChecked(folder, aside, target.leaf, request.found.identity);
            return Finished(FileResult::changedMeanwhile());
        }
        return Finished(FileResult::changedMeanwhile(), KeepDisplacedFile(request, target, aside));
    }
    if (!claimed.ok()) {
        const QString kept = putBack();
        if (kept.isEmpty()) {
            if (claimed.error() == FileResult::kNoUnnamedLinks)
                return RefusedFor(Refusal::UnnamedFilesCannotBeNamed);
            return Finished(claimed);
        }
        // The old file could not go back under its name: it is where `kept` says.
        return Finished(FileResult::damaged(claimed.error()), kept);
    }
    staged.keep();
    if (!IsTheOriginal(out.get(), request.found, request.pendingPass)) {
        // Written to where it was moved: the other program's file takes the name back from the
        // new one.
        if (staged.isAt(folder, target.leaf) && StillHolds(folder, aside, asideFile) &&
            sys::RenameAt2(folder, aside.constData(), folder, target.leaf.constData(), 0) == 0) {
            SyncFolder(folder);
            return Finished(FileResult::changedMeanwhile());
        }
        return FinishedWithOtherText(FileResult::changedMeanwhile(),
                                     KeepDisplacedFile(request, target, aside));
    }
    return FinishOriginal(request, target, aside);
}

// A file of a write in place under a hidden name of its own beside the target: its name, and the
// file itself, so that only that file is ever removed under the name.
struct HiddenFile {
    QByteArray name;
    FileIdentity identity;
    Descriptor held; // open while it is ours, so that its number cannot pass to another file

    bool exists() const { return !name.isEmpty(); }
};

// A complete new file under the hidden name given beside the target, with the mode given: like any
// new file, it is never found half written.
FileResult WriteHiddenFile(const OpenedTarget &target, const QByteArray &name,
                           const QByteArray &bytes, quint32 mode, const PendingPass &pendingPass,
                           HiddenFile *written)
{
    FileIdentity attributes;
    attributes.mode = mode;
    const FileResult made = WriteCompleteFile(
        target.folder.get(), target.leaf, bytes, attributes, false, -1,
        [&](StagedFile &file) {
            written->identity = file.identity();
            return file.claim(target.folder.get(), name);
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

// The mark beside a file written in place: it names the complete copy the file is put back from,
// should the write be cut short, and what proves that copy and the file. The copy it names is in
// the file's own folder: where the backup goes elsewhere (a page reached through a link), a hidden
// copy beside the file as well, `besideCopy`. The mark's own name is random, like every hidden
// name, so that a file another user made under a name of ours never stands in the way. Synced,
// name and all, before the write starts.
FileResult WriteMark(const WriteRequest &request, const OpenedTarget &target,
                     const QString &copyPath, HiddenFile *markFile, HiddenFile *besideCopy)
{
    InPlaceMark mark;
    const QByteArray copy = Native(copyPath);
    FileIdentity copyFolder;
    FileIdentity fileFolder;
    if (StatFile(QFile::decodeName(FolderOf(copy)), &copyFolder).ok() &&
        FileStat(target.folder.get(), &fileFolder).ok() && copyFolder.sameFile(fileFolder)) {
        mark.copy = LeafOf(copy);
    } else {
        const QByteArray hidden = LeftoverName{target.leaf, LeftoverName::Role::Copy}.make();
        if (FileResult copied = WriteHiddenFile(target, hidden, request.found.bytes, 0600,
                                                request.pendingPass, besideCopy);
            !copied.ok())
            return copied;
        mark.copy = hidden;
    }
    mark.fileDevice = request.found.identity.device;
    mark.fileInode = request.found.identity.inode;
    mark.copySize = request.found.bytes.size();
    mark.copySha256 = Sha256Of(request.found.bytes, request.pendingPass);
    FileResult written;
    do {
        const QByteArray name = LeftoverName{target.leaf, LeftoverName::Role::Mark}.make();
        written = WriteHiddenFile(target, name, mark.text(), 0600, {}, markFile);
    } while (written.error() == EEXIST);
    if (!written.ok()) {
        RemoveHiddenFile(target, besideCopy);
        return written;
    }
    SyncFolder(target.folder.get());
    return {};
}

// The mark taken away, and the copy beside the file that WriteMark made for it.
void RemoveMark(const OpenedTarget &target, HiddenFile *markFile, HiddenFile *besideCopy)
{
    RemoveHiddenFile(target, markFile);
    RemoveHiddenFile(target, besideCopy);
    SyncFolder(target.folder.get());
}

// The old content, mode and time back after a failed write in place; true when they are there.
bool PutBack(int fd, const QByteArray &old, const FileIdentity &before,
             const PendingPass &pendingPass)
{
    const bool back = ::lseek(fd, 0, SEEK_SET) == 0 &&
                      WriteAll(fd, old.constData(), old.size(), pendingPass).ok() &&
                      sys::Ftruncate(fd, old.size()) == 0;
    RestoreMode(fd, before);
    return back && RestoreTime(fd, before) && Sync(fd).ok();
}

// The file written over, after room for all of it is reserved, and read back. A failure puts the
// old content back; an edit saved by rename over the name meanwhile gets its old text back too, as
// the name no longer shows it.
FileResult WriteOver(const WriteRequest &request, const OpenedTarget &target, int fd)
{
    const FileIdentity &found = request.found.identity;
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
    FileResult status = ::lseek(fd, 0, SEEK_SET) == 0 ? FileResult{} : LastError();
    if (status.ok())
        status = WriteContent(fd, request.content, request.pendingPass);
    if (status.ok() && sys::Ftruncate(fd, request.content.size()) != 0)
        status = LastError();
    if (status.ok())
        RestoreMode(fd, found);
    if (status.ok())
        status = Sync(fd);
    if (status.ok() && !HoldsContent(fd, request.content, request.pendingPass))
        status = Errno(EIO);
    const bool renamedOver =
        status.ok() && !IsStillUnderName(target.folder.get(), target.leaf, request.found);
    if (status.ok() && !renamedOver)
        return {};
    const int error = renamedOver ? EIO : status.error();
    if (!PutBack(fd, request.found.bytes, found, request.pendingPass))
        return FileResult::damaged(error);
    return renamedOver ? FileResult::changedMeanwhile() : status;
}

// The file itself written over, so that its other names, owner, rights and name stay: after a
// complete copy of it (the backup, or a hidden copy where none is kept) and a mark that names the
// copy, which the next run puts it back from if the write is cut short.
StrategyEnd WriteInPlace(const WriteRequest &request, const OpenedTarget &target)
{
    Descriptor fd;
    if (FileResult opened = OpenRegularAt(target.folder.get(), target.leaf, O_RDWR, &fd);
        !opened.ok())
        return Finished(opened.error() == ENOENT ? FileResult::changedMeanwhile() : opened);
    if (!IsTheOriginal(fd.get(), request.found, request.pendingPass))
        return Finished(FileResult::changedMeanwhile());

    QString copyPath;
    HiddenFile hiddenCopy;
    if (request.keepsOriginal()) {
        QString name;
        if (FileResult copied = WriteNewFileUnderFreeName(
                QFile::decodeName(request.backupFolder), *request.naming, request.first,
                request.found.bytes, request.found.identity, target.original.get(), &name,
                request.pendingPass);
            !copied.ok()) {
            StrategyEnd end = Finished(copied);
            end.result.backupFailed = true;
            return end;
        }
        copyPath = QFile::decodeName(request.backupFolder + '/' + Native(name));
    } else {
        const QByteArray name = LeftoverName{target.leaf, LeftoverName::Role::Copy}.make();
        if (FileResult copied = WriteHiddenFile(target, name, request.found.bytes, 0600,
                                                request.pendingPass, &hiddenCopy);
            !copied.ok())
            return Finished(copied);
        copyPath = target.pathOf(name);
    }
    const QString backupPath = request.keepsOriginal() ? copyPath : QString();
    HiddenFile markFile;
    HiddenFile besideCopy;
    if (FileResult marked = WriteMark(request, target, copyPath, &markFile, &besideCopy);
        !marked.ok()) {
        RemoveHiddenFile(target, &hiddenCopy);
        return Finished(marked, backupPath);
    }
    const FileResult written = WriteOver(request, target, fd.get());
    // Damaged: the mark stays, and the next run puts the file back from the copy.
    if (written.outcome() == FileOutcome::Damaged)
        return Finished(written, copyPath);
    RemoveMark(target, &markFile, &besideCopy);
    RemoveHiddenFile(target, &hiddenCopy);
    return Finished(written.ok() ? fd.close() : written, backupPath);
}

// True when one of the page's backup names in folder is the file: a backup that shares the page's
// file, as an interrupted run of an older version could leave it.
bool SharesWithBackup(const QByteArray &folder, const BackupNaming &naming,
                      const FileIdentity &file)
{
    Descriptor place;
    if (!OpenFolder(folder, &place).ok())
        return false;
    bool shares = false;
    ForEachName(place.get(), [&](const QByteArray &name) {
        if (!naming.numberOf(QFile::decodeName(name)))
            return true;
        FileIdentity backup;
        shares = StatAt(place.get(), name, &backup).ok() && backup.sameFile(file);
        return !shares;
    });
    return shares;
}

// Chooses a strategy from the facts, once a turn: stages the new file where the strategy needs one
// and the file staged does not fit the facts, runs the strategy, and learns from whatever refuses.
WriteResult Write(const WriteRequest &request)
{
    OpenedTarget target;
    if (FileResult opened = OpenTarget(request.found, request.pendingPass, &target); !opened.ok()) {
        WriteResult result;
        result.status = opened;
        return result;
    }
    // A backup name too long for the folder would only fail once the file is replaced.
    if (request.keepsOriginal() && Native(request.naming->name(request.first)).size() > NAME_MAX) {
        WriteResult result;
        result.status = Errno(ENAMETOOLONG);
        result.backupFailed = true;
        return result;
    }
    WriteFacts facts;
    facts.exists = request.found.exists;
    const FileIdentity &found = request.found.identity;
    facts.hasOtherNames = request.found.exists && found.linkCount > 1 &&
                          !(request.keepsOriginal() &&
                            SharesWithBackup(request.backupFolder, *request.naming, found));
    if (request.keepsOriginal()) {
        FileIdentity backupFolder;
        facts.oldFileCanBeBackup =
            StatFile(QFile::decodeName(request.backupFolder), &backupFolder).ok() &&
            backupFolder.device == found.device;
    }
    StagedFile staged;
    for (;;) {
        const WriteStrategy strategy = ChooseWriteStrategy(facts);
        StrategyEnd end;
        if (strategy == WriteStrategy::InPlace) {
            staged.withdraw();
            end = WriteInPlace(request, target);
        } else if (!staged.complete() || (staged.unnamed() && !facts.unnamedFilesCanBeNamed)) {
            const StageEnd stage = Stage(request, target, facts, &staged);
            if (!stage.status.ok()) {
                WriteResult result;
                result.strategy = strategy;
                result.status = stage.status;
                return result;
            }
            Learn(stage.refused, &facts);
            continue;
        } else if (strategy == WriteStrategy::NewFile) {
            end = WriteNewFile(target, staged);
        } else if (strategy == WriteStrategy::Exchange) {
            end = Exchange(request, target, staged);
        } else {
            end = MoveAside(request, target, staged);
        }
        if (end.refused == Refusal::None) {
            end.result.strategy = strategy;
            // Every name given is on the disk before the write is done: the folder's, and the
            // backup's where it lies elsewhere (synced as it was given).
            SyncFolder(target.folder.get());
            return end.result;
        }
        Learn(end.refused, &facts);
    }
}

} // namespace

WriteResult ReplaceFile(const FoundFile &found, const FileContent &content,
                        const PendingPass &pendingPass)
{
    return Write(WriteRequest{found, content, nullptr, {}, 0, pendingPass});
}

WriteResult BackUpAndReplace(const FoundFile &found, const FileContent &content,
                             const QString &backupFolder, const BackupNaming &naming, qint64 first,
                             const PendingPass &pendingPass)
{
    return Write(WriteRequest{found, content, &naming, Native(backupFolder), first, pendingPass});
}

Outcome OutcomeOf(const WriteResult &written)
{
    Outcome outcome;
    outcome.error = written.status.error();
    outcome.backupPath = written.backupPath;
    switch (written.status.outcome()) {
    case FileOutcome::Done:
        outcome.kind = OutcomeKind::Done;
        break;
    case FileOutcome::ChangedMeanwhile:
        outcome.kind = written.backupIsOtherText ? OutcomeKind::ChangeKeptAside
                                                 : OutcomeKind::ChangedMeanwhile;
        break;
    case FileOutcome::Damaged:
        outcome.kind =
            written.backupIsOtherText ? OutcomeKind::ChangeNotPutBack : OutcomeKind::Damaged;
        break;
    case FileOutcome::Failed:
        outcome.kind = written.backupLeftHidden ? OutcomeKind::BackupLeftHidden
                       : written.backupFailed   ? OutcomeKind::NoBackup
                                                : OutcomeKind::CannotWrite;
        break;
    }
    return outcome;
}

} // namespace lumivu
