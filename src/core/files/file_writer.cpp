#include "core/files/file_writer.h"

#include "core/files/checked_moves.h"
#include "core/files/file_primitives.h"
#include "core/files/file_rights.h"
#include "core/files/in_place_write.h"
#include "core/files/leftover_name.h"
#include "core/files/staged_file.h"
#include "core/files/system_calls.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

// Left as known limits (besides those of file_writer.h): the checks after an exchange and after a
// move aside see an edit unless it lands after them.
namespace lumivu
{

namespace
{

using namespace file_primitives;
using namespace write_request;
namespace sys = system_calls;

// Gives the checked file under `name` in the target's folder the first free backup name, never
// replacing one and only while the name still holds that file, and puts the name on the disk.
FileResult MoveToBackupName(const WriteRequest &request, const OpenedTarget &target,
                            const QByteArray &name, const FileIdentity &checked,
                            QString *backupPath)
{
    Descriptor folder;
    if (FileResult opened = OpenFolder(request.backupFolder, &folder); !opened.ok())
        return opened;
    qint64 k = 0;
    if (FileResult moved = MoveToFreeBackupName(target.folder.get(), name, folder.get(),
                                                *request.naming, request.first, checked, &k);
        !moved.ok())
        return moved;
    *backupPath = QFile::decodeName(request.backupFolder + '/' + Native(request.naming->name(k)));
    // The target's folder is synced once the write ends; a backup folder elsewhere, here.
    if (!SameFolder(request.backupFolder, target.folder.get()))
        SyncFolder(folder.get());
    return {};
}

// Another program's file, or the old file, out of the place under a hidden name and unable to go
// back: it becomes a backup where the request keeps one, and takes a kept name otherwise, which no
// run takes for a leftover; where that name cannot be had, a backup name of the file's own. Either
// way the name is given, for the message; where every rename fails, the file stays where it is,
// and that name is given. Another program's text is never removed. Only a regular file is moved,
// the one that stands under the name now: anything else put there meanwhile is not another
// program's text, and stays where it is.
QString KeepDisplacedFile(const WriteRequest &request, const OpenedTarget &target,
                          const QByteArray &name)
{
    const int folder = target.folder.get();
    // Held as a place only: no right to read it is needed to keep it.
    Descriptor fd;
    FileIdentity there;
    if (!OpenRegularAt(folder, name, O_PATH, &fd).ok() || !FileStat(fd.get(), &there).ok())
        return target.pathOf(name);
    QString backupPath;
    if (request.keepsOriginal() && MoveToBackupName(request, target, name, there, &backupPath).ok())
        return backupPath;
    // A fresh random name takes one rename, where a link could be refused.
    if (const std::optional<QByteArray> kept = MoveToKeptName(folder, name, target.leaf, there)) {
        SyncFolder(folder);
        return target.pathOf(*kept);
    }
    if (!request.keepsOriginal()) {
        const BackupNaming naming(QFile::decodeName(target.leaf));
        qint64 k = 0;
        if (MoveToFreeBackupName(folder, name, folder, naming, 0, there, &k).ok()) {
            SyncFolder(folder);
            return target.pathOf(Native(naming.name(k)));
        }
    }
    // No rename at all: a kept name as a second name, where a link can be had, so that the next
    // run takes the hidden one for a second name of the file's own rather than for a leftover to
    // drop. Only while the hidden name still holds that file.
    QByteArray kept;
    if (HoldsFile(folder, name, there) &&
        ClaimFreshName(
            LeftoverName{target.leaf, LeftoverName::Role::Kept},
            [&](const QByteArray &fresh) {
                return sys::LinkAt(folder, name.constData(), folder, fresh.constData(), 0) == 0
                           ? FileResult{}
                           : LastError();
            },
            &kept)
            .ok()) {
        SyncFolder(folder);
        return target.pathOf(kept);
    }
    return target.pathOf(name);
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
    QByteArray swap;
    const FileResult named = ClaimFreshName(
        LeftoverName{target.leaf, LeftoverName::Role::Swap, request.keepsOriginal(),
                     staged.inode()},
        [&](const QByteArray &fresh) { return staged.claim(folder, fresh); }, &swap);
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
    if (!HoldsFile(folder, target.leaf, staged.identity()) || !opened ||
        !HoldsFile(folder, swap, outFile))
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

// The old file moved aside: its hidden name, and the file as opened there, so that only that file
// ever goes back under the name.
struct MovedAside {
    QByteArray name;
    Descriptor fd;
    FileIdentity identity;
    bool opened = false;
};

// The file found moved aside, in one rename, to a fresh hidden name and opened there; nothing, or
// why not (a refusal where the file system cannot).
std::optional<StrategyEnd> MoveFoundAside(const WriteRequest &request, const OpenedTarget &target,
                                          MovedAside *aside)
{
    const int folder = target.folder.get();
    if (!StillAsFound(request, target))
        return Finished(FileResult::changedMeanwhile());
    if (FileResult moved = ClaimFreshName(
            LeftoverName{target.leaf, LeftoverName::Role::Aside, request.keepsOriginal()},
            [&](const QByteArray &fresh) { return MoveToFreshName(folder, target.leaf, fresh); },
            &aside->name);
        !moved.ok()) {
        if (moved.error() == EBUSY || moved.error() == EXDEV)
            return RefusedFor(Refusal::NameCannotBeReplaced);
        if (Unsupported(moved.error()))
            return RefusedFor(Refusal::NoMoveAside);
        return Finished(moved);
    }
    aside->opened = OpenRegularAt(folder, aside->name, O_RDONLY, &aside->fd).ok() &&
                    FileStat(aside->fd.get(), &aside->identity).ok();
    return std::nullopt;
}

// The file moved aside back under the name, only while it is that file: empty when it is back,
// else where it is kept (KeepDisplacedFile).
QString PutAsideFileBack(const WriteRequest &request, const OpenedTarget &target,
                         const MovedAside &aside)
{
    const int folder = target.folder.get();
    if (!aside.opened || !MoveChecked(folder, aside.name, folder, target.leaf, aside.identity).ok())
        return KeepDisplacedFile(request, target, aside.name);
    SyncFolder(folder);
    return QString();
}

// The new file could not take the free name: another program saved under it meanwhile (its file
// stays, and the old one is still the version found), or the name could not be given.
StrategyEnd NameNotClaimed(const WriteRequest &request, const OpenedTarget &target,
                           const MovedAside &aside, const FileResult &claimed)
{
    if (claimed.error() == EEXIST) {
        if (!request.keepsOriginal()) {
            RemoveChecked(target.folder.get(), aside.name, target.leaf, request.found.identity);
            return Finished(FileResult::changedMeanwhile());
        }
        return Finished(FileResult::changedMeanwhile(),
                        KeepDisplacedFile(request, target, aside.name));
    }
    const QString kept = PutAsideFileBack(request, target, aside);
    if (kept.isEmpty()) {
        if (claimed.error() == FileResult::kNoUnnamedLinks)
            return RefusedFor(Refusal::UnnamedFilesCannotBeNamed);
        return Finished(claimed);
    }
    // The old file could not go back under its name: it is where `kept` says.
    return Finished(FileResult::damaged(claimed.error()), kept);
}

// Written to where it was moved, after the new file took the name: the other program's file takes
// the name back from the new one.
StrategyEnd GiveNameBack(const WriteRequest &request, const OpenedTarget &target,
                         const MovedAside &aside, const StagedFile &staged)
{
    const int folder = target.folder.get();
    if (HoldsFile(folder, target.leaf, staged.identity()) &&
        HoldsFile(folder, aside.name, aside.identity) &&
        sys::RenameAt2(folder, aside.name.constData(), folder, target.leaf.constData(), 0) == 0) {
        SyncFolder(folder);
        return Finished(FileResult::changedMeanwhile());
    }
    return FinishedWithOtherText(FileResult::changedMeanwhile(),
                                 KeepDisplacedFile(request, target, aside.name));
}

// Where names cannot be exchanged: the old file is moved aside, in one rename, to a fresh hidden
// name and checked there to the byte; the new file then takes the free name, never replacing one,
// and the old file is checked once more, since a program that writes in place keeps writing to
// the file it opened. Wherever anything changed, the other program's file is put back under the
// name. The move aside is never a link and an unlink: an edit saved by rename between the two
// would be unlinked.
StrategyEnd MoveAside(const WriteRequest &request, const OpenedTarget &target, StagedFile &staged)
{
    MovedAside aside;
    if (std::optional<StrategyEnd> ended = MoveFoundAside(request, target, &aside))
        return std::move(*ended);
    if (!aside.opened || !IsTheOriginal(aside.fd.get(), request.found, request.pendingPass))
        return FinishedWithOtherText(FileResult::changedMeanwhile(),
                                     PutAsideFileBack(request, target, aside));
    if (const FileResult claimed = staged.claim(target.folder.get(), target.leaf); !claimed.ok())
        return NameNotClaimed(request, target, aside, claimed);
    staged.keep();
    if (!IsTheOriginal(aside.fd.get(), request.found, request.pendingPass))
        return GiveNameBack(request, target, aside, staged);
    return FinishOriginal(request, target, aside.name);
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
        shares = HoldsFile(place.get(), name, file);
        return !shares;
    });
    return shares;
}

// What is known before the first choice: whether there is a file, whether it has other names
// (none of them a backup), and whether the backup's folder is on its file system.
WriteFacts FirstFacts(const WriteRequest &request, const OpenedTarget &target)
{
    WriteFacts facts;
    facts.exists = request.found.exists;
    const FileIdentity &found = request.found.identity;
    // The count of names asked of the file system itself: a cache may still hold one from before
    // a link or an unlink.
    FileIdentity fresh = found;
    if (target.original.valid())
        FreshStat(target.original.get(), &fresh);
    facts.hasOtherNames = request.found.exists && fresh.linkCount > 1 &&
                          !(request.keepsOriginal() &&
                            SharesWithBackup(request.backupFolder, *request.naming, found));
    if (request.keepsOriginal()) {
        FileIdentity backupFolder;
        facts.oldFileCanBeBackup =
            StatFile(QFile::decodeName(request.backupFolder), &backupFolder).ok() &&
            backupFolder.device == found.device;
    }
    return facts;
}

WriteResult FailedBefore(const FileResult &status, bool backupFailed = false)
{
    WriteResult result;
    result.status = status;
    result.backupFailed = backupFailed;
    return result;
}

// One turn of the strategy chosen, on a staged file that fits the facts (staged first where the
// strategy needs one and it does not).
StrategyEnd RunStrategy(WriteStrategy strategy, const WriteRequest &request, OpenedTarget &target,
                        const WriteFacts &facts, StagedFile &staged)
{
    if (strategy == WriteStrategy::InPlace) {
        staged.withdraw();
        return WriteInPlace(request, target);
    }
    if (!staged.complete() || (staged.unnamed() && !facts.unnamedFilesCanBeNamed)) {
        const StageEnd stage = Stage(request, target, facts, &staged);
        if (!stage.status.ok())
            return Finished(stage.status);
        // Staged, or refused for a fact it learnt: either way the choice is made again.
        return RefusedFor(stage.refused == Refusal::None ? Refusal::Staged : stage.refused);
    }
    if (strategy == WriteStrategy::NewFile)
        return WriteNewFile(target, staged);
    if (strategy == WriteStrategy::Exchange)
        return Exchange(request, target, staged);
    return MoveAside(request, target, staged);
}

// Chooses a strategy from the facts, once a turn, runs it, and learns from whatever refuses.
WriteResult Write(const WriteRequest &request)
{
    OpenedTarget target;
    if (FileResult opened = OpenTarget(request.found, request.pendingPass, &target); !opened.ok())
        return FailedBefore(opened);
    // A backup name too long for the folder would only fail once the file is replaced.
    if (request.keepsOriginal() && Native(request.naming->name(request.first)).size() > NAME_MAX)
        return FailedBefore(Errno(ENAMETOOLONG), true);
    WriteFacts facts = FirstFacts(request, target);
    StagedFile staged;
    for (;;) {
        const WriteStrategy strategy = ChooseWriteStrategy(facts);
        StrategyEnd end = RunStrategy(strategy, request, target, facts, staged);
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
    case FileOutcome::WrittenMeanwhile:
        outcome.kind = OutcomeKind::WrittenMeanwhile;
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
