#pragma once

#include "core/files/file_io.h"

#include <QByteArray>
#include <QtGlobal>

// The states a write in place passes through, so that a file found in one of them can be told
// from another program's text. The write puts the new text over the old from the start, in
// writes that each end where a 4 KiB block ends (but the last), and that a kill or a full disk
// cuts only where a page of the system's cache ends; then it cuts the file to the new size.
// Putting the old text back does the same the other way. At every moment, then, each 4 KiB block
// of the file is the old text at its offset or the new one (where the new text ends inside the
// block, followed by the old), and the file is as long as one of the texts, or as long as a whole
// number of blocks between the two. A power cut that writes the blocks out of order still leaves
// that. Anything else was written by another program. (The writer, which knows where its own
// write stopped, also knows a cut inside a block: WriteStoppedAt.)
namespace lumivu
{

inline constexpr qint64 kTornWriteBlock = 4096;

// The new text as the proof needs it: its size and the SHA-256 digest of each of its blocks (the
// last one as long as the text leaves it), one after the other; and, where the new text is the
// longer, its bytes in the block where the old text ends. That block holds, mid-way, the old
// text's end followed by the new text (the old text put back, the file not yet cut to size), or
// the start of the new block cut short by the file's old end (a power cut that wrote the block
// but not the new size): a digest of the whole block proves neither, the bytes prove both.
struct NewTextBlocks {
    qint64 size = 0;
    QByteArray digests;
    QByteArray edge;
};

// Where the block that the old text ends in begins.
qint64 EdgeOf(qint64 oldSize);

// The blocks of the content, written over an old text of oldSize bytes, with a pending-event pass
// after every piece it comes in.
FileResult DigestBlocks(const FileContent &content, qint64 oldSize, NewTextBlocks *blocks,
                        const PendingPass &pendingPass = {});
NewTextBlocks DigestBlocks(const QByteArray &bytes, qint64 oldSize);

// True when the open file, read from its start, is in one of the states a write in place of the
// new text over `old`, or of `old` back over the new text, passes through.
bool IsOurTornWrite(int fd, const QByteArray &old, const NewTextBlocks &newText,
                    const PendingPass &pendingPass = {});

// The content a write of `content` over `old` leaves where it stopped at offset `cut`, before the
// file was cut to size: the new content up to there, then the old beyond, `size` bytes in all.
// The writer knows where its own write stopped, which need not be where a page ends.
FileContent WriteStoppedAt(const FileContent &content, const QByteArray &old, qint64 cut,
                           qint64 size);

// The one way a torn write is undone: `old` put back over the open file, in place, so that its
// other names see it too, with the permission bits of `before` (a write takes the set-ID bits
// away) and, with restoreTime, its modification time. True when all of it is on the disk.
bool PutBackInPlace(int fd, const QByteArray &old, const FileIdentity &before, bool restoreTime,
                    const PendingPass &pendingPass = {});

} // namespace lumivu
