#include "core/file_writer.h"

#include "core/file_primitives.h"
#include "core/file_rights.h"
#include "core/leftover_name.h"
#include "core/staged_file.h"
#include "core/system_calls.h"
#include "core/write_mark.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// Left as known limits: a write in place by another program at the very moment the file is read,
// or between the last look and an exchange with the time put back, cannot be seen by the
// attributes; the content checks after the exchange and after a move aside see it unless it lands
// after them.
namespace lumivu
{

namespace
{

using namespace file_primitives;
namespace sys = system_calls;

// One write: what it starts from, what it writes, and what becomes of the old content.
struct Job {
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
struct Place {
    QByteArray folderPath;
    Descriptor folder;
    QByteArray leaf;
    Descriptor original; // none when there was no file

    QString pathOf(const QByteArray &name) const
    {
        return QFile::decodeName(folderPath + '/' + name);
    }
};

// What a strategy ended in, or what it learnt that makes another one the right choice. A strategy
// that learns something has changed nothing.
enum class Learnt { Nothing, NoExchange, NoMoveAside, NameFixed, NoUnnamedLinks };
struct Attempt {
    Learnt learnt = Learnt::Nothing;
    WriteResult result;
};

Attempt Ended(const FileResult &status, const QString &backupPath = {})
{
    Attempt attempt;
    attempt.result.status = status;
    attempt.result.backupPath = backupPath;
    return attempt;
}

// Ended with another program's file kept under a name other than the file's.
Attempt EndedWithOtherText(const FileResult &status, const QString &backupPath)
{
    Attempt attempt = Ended(status, backupPath);
    attempt.result.backupIsOtherText = !backupPath.isEmpty();
    return attempt;
}

Attempt Learning(Learnt learnt)
{
    Attempt attempt;
    attempt.learnt = learnt;
    return attempt;
}

FileResult OpenPlace(const FoundFile &found, Place *place)
{
    const QByteArray target = Native(found.target);
    place->folderPath = FolderOf(target);
    place->leaf = LeafOf(target);
    if (FileResult opened = OpenFolder(place->folderPath, &place->folder); !opened.ok())
        return opened;
    if (!found.exists)
        return {};
    const FileResult opened =
        OpenRegularAt(place->folder.get(), place->leaf, O_RDONLY, &place->original);
    FileIdentity now;
    if (opened.error() == ENOENT || opened.error() == FileResult::kNotRegularFile ||
        (opened.ok() &&
         (!FileStat(place->original.get(), &now).ok() || !now.sameVersion(found.identity))))
        return FileResult::changedMeanwhile();
    return opened;
}

// The one check of every strategy before it changes a name: the place still holds the very file
// found, and it is still that version (an edit written in place shows even with its time put
// back, through the status change time).
bool StillAsFound(const Place &place, const FoundFile &found)
{
    FileIdentity now;
    FileIdentity there;
    return FileStat(place.original.get(), &now).ok() && now.sameVersion(found.identity) &&
           StatAt(place.folder.get(), place.leaf, &there).ok() && there.sameFile(found.identity);
}

// The check of a file that came out of the place: the very file found, holding to the byte what
// was found. The bytes are read again from the file, so that attributes from a cache (a network
// or FUSE file system) cannot make an edit look like the version found.
bool IsTheOriginal(int fd, const FoundFile &found, const PendingPass &pendingPass)
{
    FileIdentity now;
    return FileStat(fd, &now).ok() && now.sameFile(found.identity) &&
           now.size == found.bytes.size() &&
           now.modifiedSeconds == found.identity.modifiedSeconds &&
           now.modifiedNanoseconds == found.identity.modifiedNanoseconds &&
           HoldsBytes(fd, found.bytes, pendingPass);
}

// Gives the file `name` in the place's folder the first free backup name, never replacing one.
FileResult MoveToBackupName(const Job &job, const Place &place, const QByteArray &name,
                            QString *backupPath)
{
    Descriptor folder;
    if (FileResult opened = OpenFolder(job.backupFolder, &folder); !opened.ok())
        return opened;
    for (qint64 k = job.first;; ++k) {
        const QString candidate = job.naming->name(k);
        const FileResult moved =
            MoveNoReplace(place.folder.get(), name, folder.get(), Native(candidate));
        if (moved.ok())
            *backupPath = QFile::decodeName(job.backupFolder + '/' + Native(candidate));
        if (moved.error() != EEXIST)
            return moved;
    }
}

// Another program's file, or the old file, that cannot go back under the file's name: it becomes a
// backup where the job keeps one, and stays under its hidden name otherwise. Either way the place
// is given, for the message.
QString KeepUnderAName(const Job &job, const Place &place, const QByteArray &name)
{
    QString backupPath;
    if (job.keepsOriginal() && MoveToBackupName(job, place, name, &backupPath).ok())
        return backupPath;
    // Where no backup is kept, under a hidden name that no run takes for a leftover: another
    // program's text is never removed.
    const QByteArray kept = LeftoverName{place.leaf, LeftoverName::Role::Kept}.make();
    if (MoveNoReplace(place.folder.get(), name, place.folder.get(), kept).ok())
        return place.pathOf(kept);
    return place.pathOf(name);
}

// The old file, out of the place under a hidden name: it takes its backup name, or is dropped.
Attempt FinishOriginal(const Job &job, const Place &place, const QByteArray &name)
{
    if (!job.keepsOriginal()) {
        sys::UnlinkAt(place.folder.get(), name.constData(), 0);
        return Ended({});
    }
    QString backupPath;
    if (FileResult moved = MoveToBackupName(job, place, name, &backupPath); !moved.ok()) {
        // The file is written, and its old content stands under the hidden name, which the next
        // run makes a backup.
        Attempt attempt = Ended(FileResult(moved.error()), place.pathOf(name));
        attempt.result.backupLeftHidden = true;
        return attempt;
    }
    return Ended({}, backupPath);
}

// The new content into a staged file beside the place, with the owner, group, rights and mode of
// the file found, complete and synced. What cannot be kept is written into the facts, and the file
// is then not filled: the choice is made again.
FileResult Stage(const Job &job, const Place &place, bool unnamed, WriteFacts *facts,
                 StagedFile *staged)
{
    if (FileResult made = staged->create(place.folder.get(), place.leaf, unnamed); !made.ok())
        return made;
    const bool exists = place.original.valid();
    if (exists) {
        facts->ownerCanBeGiven = staged->giveOwner(job.found.identity);
        // Tried before the content is written, so that a file that needs the write in place does
        // not cost a whole copy first.
        facts->rightsCanBeCopied = CopyRights(place.original.get(), staged->fd());
        if (!facts->ownerCanBeGiven || !facts->rightsCanBeCopied)
            return {};
    }
    if (FileResult filled = staged->fill(job.content, job.pendingPass); !filled.ok())
        return filled;
    const quint32 mode = exists ? job.found.identity.mode : quint32(0666 & ~CurrentUmask());
    bool rightsKept = true;
    const FileResult finished =
        staged->finish(job.content.size(), mode, exists ? place.original.get() : -1, &rightsKept);
    facts->rightsCanBeCopied = rightsKept;
    return finished;
}

// There was no file: the complete new one takes the name, and a file that appeared meanwhile is
// never replaced.
Attempt WriteNewFile(const Place &place, StagedFile &staged)
{
    const FileResult claimed = staged.claim(place.folder.get(), place.leaf);
    if (claimed.error() == FileResult::kNoUnnamedLinks)
        return Learning(Learnt::NoUnnamedLinks);
    if (claimed.error() == EEXIST)
        return Ended(FileResult::changedMeanwhile());
    if (claimed.ok())
        staged.keep();
    return Ended(claimed);
}

// The staged file takes a hidden name that tells it apart by its inode, and is exchanged with the
// file at the place in one step, so that no moment exists at which the place is empty or an edit
// saved just before is replaced unseen: the file that comes out is checked, and goes back when it
// is not the one found. Then it takes the backup name (or is dropped).
Attempt Exchange(const Job &job, const Place &place, StagedFile &staged)
{
    const int folder = place.folder.get();
    const QByteArray swap =
        LeftoverName{place.leaf, LeftoverName::Role::Swap, job.keepsOriginal(), staged.inode()}
            .make();
    const FileResult named = staged.claim(folder, swap);
    if (named.error() == FileResult::kNoUnnamedLinks)
        return Learning(Learnt::NoUnnamedLinks);
    if (!named.ok())
        return Ended(named);
    if (!StillAsFound(place, job.found))
        return Ended(FileResult::changedMeanwhile());
    if (sys::RenameAt2(folder, swap.constData(), folder, place.leaf.constData(), RENAME_EXCHANGE) !=
        0) {
        // A mount point, or two file systems: the name cannot be given to another file.
        if (errno == EBUSY || errno == EXDEV)
            return Learning(Learnt::NameFixed);
        if (Unsupported(errno))
            return Learning(Learnt::NoExchange);
        return Ended(LastError());
    }
    Descriptor out;
    if (OpenRegularAt(folder, swap, O_RDONLY, &out).ok() &&
        IsTheOriginal(out.get(), job.found, job.pendingPass)) {
        staged.keep();
        return FinishOriginal(job, place, swap);
    }
    // Saved by another program just before: its file goes back, if the new one still holds the
    // place; otherwise the place has been replaced since, and what came out is kept under a name
    // the report gives.
    if (!staged.isAt(folder, place.leaf))
        return EndedWithOtherText(FileResult::changedMeanwhile(), KeepUnderAName(job, place, swap));
    if (sys::RenameAt2(folder, swap.constData(), folder, place.leaf.constData(), RENAME_EXCHANGE) !=
        0) {
        // The new file holds the place, made from the version before the other program's, whose
        // file keeps a name the report gives.
        const FileResult undo = FileResult::damaged(errno);
        staged.keep();
        return EndedWithOtherText(undo, KeepUnderAName(job, place, swap));
    }
    staged.withdraw();
    return Ended(FileResult::changedMeanwhile());
}

// Where names cannot be exchanged: the old file is moved aside to a hidden name and checked there
// to the byte, the new file then takes the free name, never replacing one, and the old file is
// checked once more, since a program that writes in place keeps writing to the file it opened.
// Wherever anything changed, the other program's file is put back under the name.
Attempt RenameAside(const Job &job, const Place &place, StagedFile &staged)
{
    const int folder = place.folder.get();
    if (!StillAsFound(place, job.found))
        return Ended(FileResult::changedMeanwhile());
    const QByteArray aside =
        LeftoverName{place.leaf, LeftoverName::Role::Aside, job.keepsOriginal()}.make();
    if (FileResult moved = MoveNoReplace(folder, place.leaf, folder, aside); !moved.ok()) {
        if (moved.error() == EBUSY || moved.error() == EXDEV)
            return Learning(Learnt::NameFixed);
        if (Unsupported(moved.error()))
            return Learning(Learnt::NoMoveAside);
        return Ended(moved);
    }
    const auto putBack = [&] {
        if (!MoveNoReplace(folder, aside, folder, place.leaf).ok())
            return KeepUnderAName(job, place, aside);
        return QString();
    };
    Descriptor out;
    if (!OpenRegularAt(folder, aside, O_RDONLY, &out).ok() ||
        !IsTheOriginal(out.get(), job.found, job.pendingPass))
        return EndedWithOtherText(FileResult::changedMeanwhile(), putBack());
    const FileResult claimed = staged.claim(folder, place.leaf);
    if (claimed.error() == EEXIST) {
        // Another program saved under the name meanwhile, and its file stays; the old one is
        // still the version found.
        if (!job.keepsOriginal()) {
            sys::UnlinkAt(folder, aside.constData(), 0);
            return Ended(FileResult::changedMeanwhile());
        }
        return Ended(FileResult::changedMeanwhile(), KeepUnderAName(job, place, aside));
    }
    if (!claimed.ok()) {
        const QString kept = putBack();
        if (kept.isEmpty()) {
            if (claimed.error() == FileResult::kNoUnnamedLinks)
                return Learning(Learnt::NoUnnamedLinks);
            return Ended(claimed);
        }
        // The old file could not go back under its name: it is where `kept` says.
        return Ended(FileResult::damaged(claimed.error()), kept);
    }
    staged.keep();
    if (!IsTheOriginal(out.get(), job.found, job.pendingPass)) {
        // Written to where it was moved: the other program's file takes the name back from the
        // new one.
        if (staged.isAt(folder, place.leaf) &&
            sys::RenameAt2(folder, aside.constData(), folder, place.leaf.constData(), 0) == 0)
            return Ended(FileResult::changedMeanwhile());
        return EndedWithOtherText(FileResult::changedMeanwhile(),
                                  KeepUnderAName(job, place, aside));
    }
    return FinishOriginal(job, place, aside);
}

// A complete new file under a hidden name of its own beside the place, with the mode given: like
// any new file, it is never found half written.
FileResult WriteHiddenFile(const Place &place, const QByteArray &name, const QByteArray &bytes,
                           quint32 mode, const PendingPass &pendingPass)
{
    FileIdentity attributes;
    attributes.mode = mode;
    return WriteCompleteFile(
        place.folder.get(), place.leaf, bytes, attributes, false, -1,
        [&](StagedFile &file) { return file.claim(place.folder.get(), name); }, pendingPass);
}

// The mark beside a file written in place: it names the complete copy the file is put back from,
// should the write be cut short, and what proves that copy and the file. The copy it names is in
// the file's own folder: where the backup goes elsewhere (a page reached through a link), a hidden
// copy beside the file as well, whose name `besideCopy` receives. Synced, name and all, before the
// write starts.
FileResult WriteMark(const Job &job, const Place &place, const QString &copyPath,
                     QByteArray *besideCopy)
{
    InPlaceMark mark;
    const QByteArray copy = Native(copyPath);
    FileIdentity copyFolder;
    FileIdentity fileFolder;
    if (StatFile(QFile::decodeName(FolderOf(copy)), &copyFolder).ok() &&
        FileStat(place.folder.get(), &fileFolder).ok() && copyFolder.sameFile(fileFolder)) {
        mark.copy = LeafOf(copy);
    } else {
        const QByteArray hidden = LeftoverName{place.leaf, LeftoverName::Role::Copy}.make();
        if (FileResult copied =
                WriteHiddenFile(place, hidden, job.found.bytes, 0600, job.pendingPass);
            !copied.ok())
            return copied;
        *besideCopy = hidden;
        mark.copy = hidden;
    }
    mark.fileDevice = job.found.identity.device;
    mark.fileInode = job.found.identity.inode;
    mark.copySize = job.found.bytes.size();
    mark.copySha256 = Sha256Of(job.found.bytes, job.pendingPass);
    const QByteArray name = LeftoverName{place.leaf, LeftoverName::Role::Mark}.make();
    if (FileResult written = WriteHiddenFile(place, name, mark.text(), 0600, {}); !written.ok()) {
        if (!besideCopy->isEmpty())
            sys::UnlinkAt(place.folder.get(), besideCopy->constData(), 0);
        besideCopy->clear();
        return written;
    }
    SyncFolder(place.folder.get());
    return {};
}

// The mark taken away, and the copy beside the file that WriteMark made for it.
void RemoveMark(const Place &place, const QByteArray &besideCopy)
{
    const QByteArray name = LeftoverName{place.leaf, LeftoverName::Role::Mark}.make();
    sys::UnlinkAt(place.folder.get(), name.constData(), 0);
    if (!besideCopy.isEmpty())
        sys::UnlinkAt(place.folder.get(), besideCopy.constData(), 0);
    SyncFolder(place.folder.get());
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
FileResult WriteOver(const Job &job, const Place &place, int fd)
{
    const FileIdentity &found = job.found.identity;
    // Room for the whole new content first, so that a full disk fails before anything changes.
    // The room is taken without changing the file's size, so a refusal leaves the file as it was.
    if (sys::Fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, std::max<qint64>(job.content.size(), 1)) != 0 &&
        !Unsupported(errno)) {
        const FileResult failed = LastError();
        // Gives back what was taken beyond the end, and the time that this touches.
        sys::Ftruncate(fd, found.size);
        RestoreTime(fd, found);
        return failed;
    }
    FileResult status = ::lseek(fd, 0, SEEK_SET) == 0 ? FileResult{} : LastError();
    if (status.ok())
        status = WriteContent(fd, job.content, job.pendingPass);
    if (status.ok() && sys::Ftruncate(fd, job.content.size()) != 0)
        status = LastError();
    if (status.ok())
        RestoreMode(fd, found);
    if (status.ok())
        status = Sync(fd);
    if (status.ok() && !HoldsContent(fd, job.content, job.pendingPass))
        status = Errno(EIO);
    FileIdentity there;
    const bool renamedOver = status.ok() && (!StatAt(place.folder.get(), place.leaf, &there).ok() ||
                                             !there.sameFile(found));
    if (status.ok() && !renamedOver)
        return {};
    const int error = renamedOver ? EIO : status.error();
    if (!PutBack(fd, job.found.bytes, found, job.pendingPass))
        return FileResult::damaged(error);
    return renamedOver ? FileResult::changedMeanwhile() : status;
}

// The file itself written over, so that its other names, owner, rights and name stay: after a
// complete copy of it (the backup, or a hidden copy where none is kept) and a mark that names the
// copy, which the next run puts it back from if the write is cut short.
Attempt WriteInPlace(const Job &job, const Place &place)
{
    Descriptor fd;
    if (FileResult opened = OpenRegularAt(place.folder.get(), place.leaf, O_RDWR, &fd);
        !opened.ok())
        return Ended(opened.error() == ENOENT ? FileResult::changedMeanwhile() : opened);
    FileIdentity opened;
    if (!FileStat(fd.get(), &opened).ok() || !opened.sameVersion(job.found.identity) ||
        !HoldsBytes(fd.get(), job.found.bytes, job.pendingPass))
        return Ended(FileResult::changedMeanwhile());

    QString copyPath;
    QByteArray hiddenCopy;
    if (job.keepsOriginal()) {
        QString name;
        if (FileResult copied = WriteNewFileUnderFreeName(
                QFile::decodeName(job.backupFolder), *job.naming, job.first, job.found.bytes,
                job.found.identity, place.original.get(), &name, job.pendingPass);
            !copied.ok()) {
            Attempt attempt = Ended(copied);
            attempt.result.backupFailed = true;
            return attempt;
        }
        copyPath = QFile::decodeName(job.backupFolder + '/' + Native(name));
    } else {
        hiddenCopy = LeftoverName{place.leaf, LeftoverName::Role::Copy}.make();
        if (FileResult copied =
                WriteHiddenFile(place, hiddenCopy, job.found.bytes, 0600, job.pendingPass);
            !copied.ok())
            return Ended(copied);
        copyPath = place.pathOf(hiddenCopy);
    }
    const auto dropCopy = [&] {
        if (!hiddenCopy.isEmpty())
            sys::UnlinkAt(place.folder.get(), hiddenCopy.constData(), 0);
    };
    const QString backupPath = job.keepsOriginal() ? copyPath : QString();
    QByteArray besideCopy;
    if (FileResult marked = WriteMark(job, place, copyPath, &besideCopy); !marked.ok()) {
        dropCopy();
        return Ended(marked, backupPath);
    }
    const FileResult written = WriteOver(job, place, fd.get());
    // Damaged: the mark stays, and the next run puts the file back from the copy.
    if (written.outcome() == FileOutcome::Damaged)
        return Ended(written, copyPath);
    RemoveMark(place, besideCopy);
    dropCopy();
    return Ended(written.ok() ? fd.close() : written, backupPath);
}

// True when one of the page's backup names in folder is the file: a backup that shares the page's
// file, as an interrupted run of an older version could leave it.
bool SharesWithBackup(const QByteArray &folder, const BackupNaming &naming,
                      const FileIdentity &file)
{
    DIR *dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return false;
    bool shares = false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!naming.numberOf(QFile::decodeName(name)))
            continue;
        FileIdentity backup;
        if (StatAt(::dirfd(dir), name, &backup).ok() && backup.sameFile(file)) {
            shares = true;
            break;
        }
    }
    ::closedir(dir);
    return shares;
}

// Chooses a strategy from the facts, stages the new file where the strategy needs one, runs it,
// and chooses again whenever a strategy learns that the file system or the file does not allow it.
WriteResult Write(const Job &job)
{
    Place place;
    if (FileResult opened = OpenPlace(job.found, &place); !opened.ok()) {
        WriteResult result;
        result.status = opened;
        return result;
    }
    // A backup name too long for the folder would only fail once the file is replaced.
    if (job.keepsOriginal() && Native(job.naming->name(job.first)).size() > NAME_MAX) {
        WriteResult result;
        result.status = Errno(ENAMETOOLONG);
        result.backupFailed = true;
        return result;
    }
    WriteFacts facts;
    facts.exists = job.found.exists;
    const FileIdentity &found = job.found.identity;
    facts.hasOtherNames =
        job.found.exists && found.linkCount > 1 &&
        !(job.keepsOriginal() && SharesWithBackup(job.backupFolder, *job.naming, found));
    if (job.keepsOriginal()) {
        FileIdentity backupFolder;
        facts.oldFileCanBeBackup =
            StatFile(QFile::decodeName(job.backupFolder), &backupFolder).ok() &&
            backupFolder.device == found.device;
    }
    StagedFile staged;
    bool staging = false;
    bool unnamed = true;
    for (;;) {
        const WriteStrategy strategy = ChooseWriteStrategy(facts);
        Attempt attempt;
        if (strategy == WriteStrategy::InPlace) {
            staged.withdraw();
            attempt = WriteInPlace(job, place);
        } else {
            if (!staging) {
                if (FileResult staged_ = Stage(job, place, unnamed, &facts, &staged);
                    !staged_.ok()) {
                    WriteResult result;
                    result.strategy = strategy;
                    result.status = staged_;
                    return result;
                }
                staging = true;
                if (ChooseWriteStrategy(facts) != strategy)
                    continue;
            }
            switch (strategy) {
            case WriteStrategy::NewFile:
                attempt = WriteNewFile(place, staged);
                break;
            case WriteStrategy::Exchange:
                attempt = Exchange(job, place, staged);
                break;
            case WriteStrategy::RenameAside:
                attempt = RenameAside(job, place, staged);
                break;
            case WriteStrategy::InPlace:
                break;
            }
        }
        switch (attempt.learnt) {
        case Learnt::Nothing:
            attempt.result.strategy = strategy;
            return attempt.result;
        case Learnt::NoExchange:
            facts.canExchange = false;
            break;
        case Learnt::NoMoveAside:
            facts.canMoveAside = false;
            break;
        case Learnt::NameFixed:
            facts.nameCanBeReplaced = false;
            break;
        case Learnt::NoUnnamedLinks:
            unnamed = false;
            staging = false;
            break;
        }
    }
}

} // namespace

FileResult FindFile(const QString &path, FoundFile *found, const PendingPass &pendingPass)
{
    *found = FoundFile();
    const FileResult looked = FindTarget(path, &found->target, &found->identity);
    if (looked.error() == ENOENT)
        return {};
    if (!looked.ok())
        return looked;
    if (FileResult read =
            ReadRegularFile(found->target, &found->bytes, &found->identity, pendingPass);
        !read.ok())
        return read;
    found->exists = true;
    return {};
}

WriteResult ReplaceFile(const FoundFile &found, const FileContent &content,
                        const PendingPass &pendingPass)
{
    return Write(Job{found, content, nullptr, {}, 0, pendingPass});
}

WriteResult BackUpAndReplace(const FoundFile &found, const FileContent &content,
                             const QString &backupFolder, const BackupNaming &naming, qint64 first,
                             const PendingPass &pendingPass)
{
    return Write(Job{found, content, &naming, Native(backupFolder), first, pendingPass});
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
