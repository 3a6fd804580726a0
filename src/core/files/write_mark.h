#pragma once

#include "core/files/file_io.h"
#include "core/files/torn_write.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace lumivu
{

// What the mark of a write in place says: the copy the file is put back from, by its name in the
// file's own folder, what proves the copy, which file was being written, and what the new text's
// blocks are (torn_write.h), so that the next run puts back only our own copy, only into the very
// file that was being written, and only over a torn write of ours. Its text is versioned:
//   lumivu-mark 2
//   copy <name>
//   file <device> <inode>
//   size <bytes>
//   sha256 <64 lower-case hex digits>
//   new <bytes>
//   blocks <64 lower-case hex digits for each 4 KiB block of the new text>
//   edge <the new text's bytes in the block where the old text ends, in lower-case hex>
// each line ended by a line feed, and nothing else. An earlier version wrote version 1, without
// the last three lines: its torn write cannot be told from an edit.
struct InPlaceMark {
    QByteArray copy; // a bare name: never a path, ".", ".." or empty
    quint64 fileDevice = 0;
    quint64 fileInode = 0;
    qint64 copySize = 0;
    QByteArray copySha256; // the 32 bytes of the digest
    // What the file was being written with; nothing in a mark of version 1.
    std::optional<NewTextBlocks> newText;

    QByteArray text() const;
    // Only a text that text() could have written; nothing for anything else.
    static std::optional<InPlaceMark> parse(const QByteArray &text);
};

} // namespace lumivu
