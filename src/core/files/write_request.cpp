/*
 * Helpers shared by the writer's strategies. Learn turns a refusal into a false fact in
 * WriteFacts, so that the next choice avoids what was refused. Finished, FinishedWithOtherText and
 * RefusedFor build the StrategyEnd a strategy returns. OpenTarget is called first and fills an
 * OpenedTarget. StillAsFound then rechecks that same target before any name is changed.
 */
#include "core/files/write_request.h"

#include <cerrno>
#include <fcntl.h>

namespace lumivu::write_request
{

using namespace file_primitives;

void Learn(Refusal refusal, WriteFacts *facts)
{
    switch (refusal) {
    // These two teach nothing: after Staged, the choice is made again from unchanged facts.
    case Refusal::None:
    case Refusal::Staged:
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

StrategyEnd Finished(const FileResult &status, const QString &backupPath)
{
    StrategyEnd end;
    end.result.status = status;
    end.result.backupPath = backupPath;
    return end;
}

StrategyEnd FinishedWithOtherText(const FileResult &status, const QString &backupPath)
{
    StrategyEnd end = Finished(status, backupPath);
    // The flag is set only when a backup path is given, so an empty path never claims another
    // program's text.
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
    // No file was found, so only the folder is opened and original stays empty.
    if (!found.exists)
        return {};
    const FileResult opened =
        OpenRegularAt(target->folder.get(), target->leaf, O_RDONLY, &target->original);
    // A name that is now empty, holds no regular file, or holds another version all count as
    // ChangedMeanwhile. Any other open error is returned as it is.
    if (opened.error() == ENOENT || opened.error() == FileResult::kNotRegularFile ||
        (opened.ok() && !IsSameVersion(target->original.get(), found, pendingPass)))
        return FileResult::changedMeanwhile();
    return opened;
}

bool StillAsFound(const WriteRequest &request, const OpenedTarget &target)
{
    // The version is checked through the open descriptor first, then that the leaf in the folder
    // still names that very file.
    return IsSameVersion(target.original.get(), request.found, request.pendingPass) &&
           IsStillUnderName(target.folder.get(), target.leaf, request.found);
}

} // namespace lumivu::write_request
