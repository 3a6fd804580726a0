#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace lumivu
{

// What the mark of a write in place says: the copy the file is put back from, by its name in the
// file's own folder, and what proves both, so that the next run puts back only our own copy, and
// only into the very file that was being written. Its text is small and versioned:
//   lumivu-mark 1
//   copy <name>
//   file <device> <inode>
//   size <bytes>
//   sha256 <64 lower-case hex digits>
// each line ended by a line feed, and nothing else.
struct InPlaceMark {
    QByteArray copy; // a bare name: never a path, ".", ".." or empty
    quint64 fileDevice = 0;
    quint64 fileInode = 0;
    qint64 copySize = 0;
    QByteArray copySha256; // the 32 bytes of the digest

    QByteArray text() const;
    // Only a text that text() could have written; nothing for anything else.
    static std::optional<InPlaceMark> parse(const QByteArray &text);
};

} // namespace lumivu
