/*
 * Writes and reads the text of an in-place write's mark. The text is a header line followed by
 * copy, file, size and sha256 lines; the second version adds new, blocks and edge lines that carry
 * the new text's NewTextBlocks. text() picks the first header when newText is empty and the second
 * otherwise. parse() accepts only 5 lines under the first header or 8 lines under the second,
 * checks every field strictly, and returns nothing on any mismatch.
 */
#include "core/files/write_mark.h"

#include "core/files/sha256.h"

#include <QList>

#include <algorithm>
#include <limits>

namespace lumivu
{

namespace
{

const QByteArray kHeader = "lumivu-mark 2";
const QByteArray kFirstHeader = "lumivu-mark 1";

// Decimal digits as make() writes them: no sign, no leading zero, no more than fit.
std::optional<quint64> Decimal(const QByteArray &text)
{
    // A quint64 has at most 20 digits. A 20-digit value above its maximum still passes this check,
    // so toULongLong's ok flag is what catches the overflow. "0" passes, "007" does not.
    if (text.isEmpty() || text.size() > 20 || (text.size() > 1 && text[0] == '0') ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

// The rest of `line` after `key` and one space.
std::optional<QByteArray> Field(const QByteArray &line, const QByteArray &key)
{
    // Appending the space stops "copy" from matching a line such as "copyx 1".
    if (!line.startsWith(key + ' '))
        return std::nullopt;
    return line.mid(key.size() + 1);
}

// Lower-case hex only, as text() writes it.
bool IsHex(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsBareName(const QByteArray &name)
{
    // Limits the name to at most 255 bytes and to a single entry in its folder. A newline would
    // split the mark's own lines.
    return !name.isEmpty() && name.size() <= 255 && name != "." && name != ".." &&
           !name.contains('/') && !name.contains('\0') && !name.contains('\n');
}

} // namespace

QByteArray InPlaceMark::text() const
{
    QByteArray text = (newText ? kHeader : kFirstHeader) + "\ncopy " + copy + "\nfile " +
                      QByteArray::number(fileDevice) + ' ' + QByteArray::number(fileInode) +
                      "\nsize " + QByteArray::number(copySize) + "\nsha256 " + copySha256.toHex() +
                      '\n';
    if (newText)
        text += "new " + QByteArray::number(newText->size) + "\nblocks " +
                newText->digests.toHex() + "\nedge " + newText->edge.toHex() + '\n';
    return text;
}

std::optional<InPlaceMark> InPlaceMark::parse(const QByteArray &text)
{
    if (!text.endsWith('\n'))
        return std::nullopt;
    // chopped(1) drops the final newline, so "a\nb\n" gives 2 lines. A trailing blank line adds
    // one more line and fails the count check.
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    const bool first = lines.size() == 5 && lines[0] == kFirstHeader;
    if (!first && (lines.size() != 8 || lines[0] != kHeader))
        return std::nullopt;
    InPlaceMark mark;
    const std::optional<QByteArray> copy = Field(lines[1], "copy");
    const std::optional<QByteArray> file = Field(lines[2], "file");
    const std::optional<QByteArray> size = Field(lines[3], "size");
    const std::optional<QByteArray> sha = Field(lines[4], "sha256");
    if (!copy || !IsBareName(*copy) || !file || !size || !sha)
        return std::nullopt;
    mark.copy = *copy;
    const QList<QByteArray> ids = file->split(' ');
    if (ids.size() != 2)
        return std::nullopt;
    const std::optional<quint64> device = Decimal(ids[0]);
    const std::optional<quint64> inode = Decimal(ids[1]);
    const std::optional<quint64> bytes = Decimal(*size);
    // copySize is signed, so the value must also fit in qint64.
    if (!device || !inode || !bytes || *bytes > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    mark.fileDevice = *device;
    mark.fileInode = *inode;
    mark.copySize = qint64(*bytes);
    // Two lower-case hex characters for each digest byte.
    if (sha->size() != 2 * kSha256Size || !IsHex(*sha))
        return std::nullopt;
    mark.copySha256 = QByteArray::fromHex(*sha);
    if (first)
        return mark;
    const std::optional<QByteArray> newSize = Field(lines[5], "new");
    const std::optional<QByteArray> blocks = Field(lines[6], "blocks");
    const std::optional<QByteArray> edge = Field(lines[7], "edge");
    const std::optional<quint64> newBytes = newSize ? Decimal(*newSize) : std::nullopt;
    if (!newBytes || *newBytes > quint64(std::numeric_limits<qint64>::max()) || !blocks ||
        !IsHex(*blocks))
        return std::nullopt;
    // One digest for every block the new text has, the last one perhaps shorter.
    const quint64 count = (*newBytes + kTornWriteBlock - 1) / kTornWriteBlock;
    // For example, 5000 new bytes make 2 blocks, while 0 bytes make no blocks and an empty field.
    if (quint64(blocks->size()) != count * 2 * kSha256Size)
        return std::nullopt;
    // The new text's bytes in the block where the old text ends, where the new text is the longer.
    const qint64 edgeStart = EdgeOf(mark.copySize);
    // Mirrors DigestBlocks' edge. With copySize 5000, edgeStart is 4096; 9000 new bytes give
    // min(9000, 8192) - 4096 = 4096 edge bytes, 6000 give 1904, and 5000 or fewer give 0.
    const qint64 edgeSize =
        qint64(*newBytes) > mark.copySize
            ? std::min<qint64>(qint64(*newBytes), edgeStart + kTornWriteBlock) - edgeStart
            : 0;
    if (!edge || !IsHex(*edge) || edge->size() != 2 * edgeSize)
        return std::nullopt;
    // Converting is safe here because every field has already been checked as lower-case hex of
    // the right length.
    mark.newText =
        NewTextBlocks{qint64(*newBytes), QByteArray::fromHex(*blocks), QByteArray::fromHex(*edge)};
    return mark;
}

} // namespace lumivu
