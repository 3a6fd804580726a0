#include "core/files/torn_write.h"

#include "core/files/file_primitives.h"
#include "core/files/sha256.h"
#include "core/files/system_calls.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace lumivu
{

namespace
{

// The block where the old text ends, in the states only its bytes prove: the start of the new
// text's block, cut short by the file's end; or the old text's end followed by the new text's
// bytes.
bool IsEdgeState(const char *data, qint64 size, const QByteArray &old, const NewTextBlocks &newText)
{
    const QByteArray &edge = newText.edge;
    if (size > edge.size())
        return false;
    if (std::memcmp(data, edge.constData(), size_t(size)) == 0)
        return true;
    const qint64 oldPart = std::min<qint64>(size, old.size() - EdgeOf(old.size()));
    return std::memcmp(data, old.constData() + EdgeOf(old.size()), size_t(oldPart)) == 0 &&
           std::memcmp(data + oldPart, edge.constData() + oldPart, size_t(size - oldPart)) == 0;
}

// The stretch [at, at + size) of the file, the whole of one block or the part of the last one
// that the file holds: true when it is the old text there, or the new text's block followed by
// the old text where the new one ends inside it.
bool IsBlockOfEither(const char *data, qint64 at, qint64 size, const QByteArray &old,
                     const NewTextBlocks &newText)
{
    const qint64 end = at + size;
    if (end <= old.size() && std::memcmp(data, old.constData() + at, size_t(size)) == 0)
        return true;
    if (at == EdgeOf(old.size()) && IsEdgeState(data, size, old, newText))
        return true;
    // The new text's whole block, however long the text leaves it, must be there to be proved.
    const qint64 newEnd = std::min(end, newText.size);
    if (newEnd <= at || newEnd != std::min(at + kTornWriteBlock, newText.size))
        return false;
    const qint64 index = at / kTornWriteBlock;
    if ((index + 1) * kSha256Size > newText.digests.size() ||
        Sha256Of(QByteArrayView(data, newEnd - at)) !=
            QByteArrayView(newText.digests.constData() + index * kSha256Size, kSha256Size))
        return false;
    return end == newEnd ||
           (end <= old.size() &&
            std::memcmp(data + (newEnd - at), old.constData() + newEnd, size_t(end - newEnd)) == 0);
}

} // namespace

qint64 EdgeOf(qint64 oldSize)
{
    return oldSize / kTornWriteBlock * kTornWriteBlock;
}

FileResult DigestBlocks(const FileContent &content, qint64 oldSize, NewTextBlocks *blocks,
                        const PendingPass &pendingPass)
{
    blocks->size = content.size();
    blocks->digests.clear();
    blocks->edge.clear();
    const qint64 edge = EdgeOf(oldSize);
    const qint64 edgeEnd =
        content.size() > oldSize ? std::min(edge + kTornWriteBlock, content.size()) : edge;
    qint64 at = 0;
    blocks->digests.reserve((content.size() / kTornWriteBlock + 1) * kSha256Size);
    QByteArray partial; // a block begun at the end of one piece and ended in the next
    const FileResult produced = content.produce([&](const char *data, qint64 size) {
        // The edge's bytes, from whichever pieces hold them.
        const qint64 from = std::max(at, edge);
        const qint64 to = std::min(at + size, edgeEnd);
        if (from < to)
            blocks->edge.append(data + (from - at), to - from);
        at += size;
        while (size > 0) {
            if (partial.isEmpty() && size >= kTornWriteBlock) {
                blocks->digests += Sha256Of(QByteArrayView(data, kTornWriteBlock));
                data += kTornWriteBlock;
                size -= kTornWriteBlock;
                continue;
            }
            const qint64 taken = std::min(size, kTornWriteBlock - partial.size());
            partial.append(data, taken);
            data += taken;
            size -= taken;
            if (partial.size() == kTornWriteBlock) {
                blocks->digests += Sha256Of(partial);
                partial.clear();
            }
        }
        if (pendingPass)
            pendingPass();
        return FileResult{};
    });
    if (produced.ok() && !partial.isEmpty())
        blocks->digests += Sha256Of(partial);
    return produced;
}

NewTextBlocks DigestBlocks(const QByteArray &bytes, qint64 oldSize)
{
    NewTextBlocks blocks;
    DigestBlocks(FileContent::of(bytes), oldSize, &blocks);
    return blocks;
}

bool IsOurTornWrite(int fd, const QByteArray &old, const NewTextBlocks &newText,
                    const PendingPass &pendingPass)
{
    using file_primitives::kPiece;
    const qint64 shortest = std::min<qint64>(old.size(), newText.size);
    const qint64 longest = std::max<qint64>(old.size(), newText.size);
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    // One byte more than the longest text, so that a longer file is seen.
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 at = 0;
    for (;;) {
        qint64 got = 0;
        const qint64 want = std::min<qint64>(kPiece, longest + 1 - at);
        if (want <= 0 || !file_primitives::ReadSome(fd, piece.data(), want, &got).ok())
            return false;
        for (qint64 block = 0; block < got; block += kTornWriteBlock) {
            const qint64 size = std::min<qint64>(kTornWriteBlock, got - block);
            if (!IsBlockOfEither(piece.constData() + block, at + block, size, old, newText))
                return false;
        }
        at += got;
        if (pendingPass)
            pendingPass();
        // Between the two lengths, the file grows only by whole blocks of a write.
        if (got < want)
            return at >= shortest && at <= longest &&
                   (at == old.size() || at == newText.size || at % kTornWriteBlock == 0);
    }
}

FileContent WriteStoppedAt(const FileContent &content, const QByteArray &old, qint64 cut,
                           qint64 size)
{
    return FileContent(size, [content, old, cut, size](const FileContent::Sink &sink) {
        qint64 given = 0;
        const FileResult newPart = content.produce([&](const char *data, qint64 piece) {
            const qint64 taken = std::min(piece, cut - given);
            given += taken;
            return taken > 0 ? sink(data, taken) : FileResult{};
        });
        if (!newPart.ok())
            return newPart;
        const qint64 oldEnd = std::min<qint64>(size, old.size());
        return given < oldEnd ? sink(old.constData() + given, oldEnd - given) : FileResult{};
    });
}

bool PutBackInPlace(int fd, const QByteArray &old, const FileIdentity &before, bool restoreTime,
                    const PendingPass &pendingPass)
{
    using namespace file_primitives;
    const bool back = ::lseek(fd, 0, SEEK_SET) == 0 &&
                      WriteAll(fd, old.constData(), old.size(), pendingPass).ok() &&
                      system_calls::Ftruncate(fd, old.size()) == 0;
    const bool mode = RestoreMode(fd, before);
    return back && mode && (!restoreTime || RestoreTime(fd, before)) && Sync(fd).ok();
}

} // namespace lumivu
