#pragma once

#include "core/files/backup_naming.h"
#include "core/files/file_primitives.h"
#include "core/files/file_writer.h"
#include "core/files/found_file.h"
#include "core/files/write_strategy.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// What the writer's strategies share: the write asked for, the file it replaces as opened, and how
// a strategy ends. For the writer's own files only.
namespace lumivu::write_request
{

using file_primitives::Descriptor;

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
    Staged, // not a refusal: the new file is staged now, and the choice is made again
    NoExchange,
    NoMoveAside,
    NameCannotBeReplaced,
    UnnamedFilesCannotBeNamed,
    OwnerCannotBeGiven,
    RightsCannotBeCopied,
};

// Teaches the facts what a refusal found.
void Learn(Refusal refusal, WriteFacts *facts);

// How a strategy ended: a result, or a refusal.
struct StrategyEnd {
    Refusal refused = Refusal::None;
    WriteResult result;
};

StrategyEnd Finished(const FileResult &status, const QString &backupPath = {});
// Finished with another program's file kept under a name other than the file's.
StrategyEnd FinishedWithOtherText(const FileResult &status, const QString &backupPath);
StrategyEnd RefusedFor(Refusal refusal);

// Opens the folder of the file found and, where there was one, the file itself: ChangedMeanwhile
// when it is gone or another version by now.
FileResult OpenTarget(const FoundFile &found, const PendingPass &pendingPass, OpenedTarget *target);

// The one check of every strategy before it changes a name: the name still holds the very file
// found, and that file is still the version found.
bool StillAsFound(const WriteRequest &request, const OpenedTarget &target);

} // namespace lumivu::write_request
