#pragma once

#include "core/files/leftover_name.h"
#include "core/files/sha256.h"
#include "core/files/write_mark.h"
#include "support/file_bytes.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

// What a write in place killed midway leaves beside `file` when the copy it was to be put back from
// is gone since: a mark, as the writer makes it, that names a copy no longer there. Returns the
// mark's name, or nothing when it cannot be made.
inline QString LeaveMarkOfAnInterruptedWrite(const QString &file)
{
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    const QByteArray copy = "the copy that is gone";
    lumivu::InPlaceMark mark;
    mark.copy = QFile::encodeName(QFileInfo(file).fileName()) + ".bak7";
    mark.fileDevice = quint64(st.st_dev);
    mark.fileInode = quint64(st.st_ino);
    mark.copySize = copy.size();
    mark.copySha256 = lumivu::Sha256Of(copy);
    mark.newText = lumivu::DigestBlocks(QByteArray("the new text"), copy.size());
    const QByteArray name = lumivu::LeftoverName{QFile::encodeName(QFileInfo(file).fileName()),
                                                 lumivu::LeftoverName::Role::Mark}
                                .make();
    const QString path = QFileInfo(file).absolutePath() + '/' + QFile::decodeName(name);
    if (!WriteFileBytes(path, mark.text()) ||
        ::chmod(QFile::encodeName(path).constData(), 0600) != 0)
        return {};
    return QFile::decodeName(name);
}
