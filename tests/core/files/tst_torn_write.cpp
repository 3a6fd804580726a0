#include "core/files/file_primitives.h"
#include "core/files/torn_write.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace lumivu;

// A file written in place is taken for our own torn write only in a state that such a write, or
// the old text put back over it, passes through: each 4 KiB block the old text at its offset or
// the new text's block (followed by the old where the new text ends inside it), and the file no
// shorter than the shorter text and no longer than the longer. Anything else is another
// program's text, which is never written over.
namespace
{

constexpr qint64 kBlock = kTornWriteBlock;

// `size` bytes of numbered lines of the word given: no two blocks of the text are alike, nor
// like a block of a text of another word.
QByteArray Lines(const QByteArray &word, qint64 size)
{
    QByteArray text;
    for (int line = 0; text.size() < size; ++line)
        text += word + ' ' + QByteArray::number(line).rightJustified(7, '0') + '\n';
    text.truncate(size);
    return text;
}

// `text` with `part` over it from offset `at` on.
QByteArray Over(QByteArray text, qint64 at, const QByteArray &part)
{
    return text.replace(at, part.size(), part);
}

// The same bytes, one of them changed.
QByteArray WithByteChanged(QByteArray text, qint64 at)
{
    text[at] = char(text[at] ^ 0x20);
    return text;
}

// The content of the bytes, handed on in pieces of the size given.
FileContent InPieces(const QByteArray &bytes, qint64 piece)
{
    return FileContent(bytes.size(), [bytes, piece](const FileContent::Sink &sink) {
        for (qint64 at = 0; at < bytes.size(); at += piece) {
            if (FileResult given =
                    sink(bytes.constData() + at, std::min<qint64>(piece, bytes.size() - at));
                !given.ok())
                return given;
        }
        return FileResult{};
    });
}

} // namespace

class TestTornWrite : public QObject
{
    Q_OBJECT

private slots:
    void isOurTornWrite_data();
    void isOurTornWrite();
    void writeStoppedAt_data();
    void writeStoppedAt();
};

void TestTornWrite::isOurTornWrite_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("newText");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("ours");

    const QByteArray old = Lines("old", 3 * kBlock + kBlock / 2);
    const QByteArray edit = Lines("edit", 6 * kBlock);

    // A new text longer than the old: the write runs past the old text's end.
    {
        const QByteArray longer = Lines("new", 5 * kBlock + kBlock / 4);
        const auto row = [&](const char *name, const QByteArray &file, bool ours) {
            QTest::addRow("longer new text: %s", name) << old << longer << file << ours;
        };
        row("the old text", old, true);
        row("the new text", longer, true);
        row("the new text's first block, then the old text", longer.left(kBlock) + old.mid(kBlock),
            true);
        row("the new text's first two blocks, then the old text",
            longer.left(2 * kBlock) + old.mid(2 * kBlock), true);
        row("the new text's first four blocks, past the old text's end", longer.left(4 * kBlock),
            true);
        // As a power cut may leave it: the block the old text ends in was written out, the new
        // size not yet.
        row("the new text cut to the old length", longer.left(old.size()), true);
        // The old text put back over the new, killed before the file is cut to size.
        row("the old text put back, not yet cut to size", old + longer.mid(old.size()), true);
        row("block 2 new, blocks 0-1 and 3 old, as a power cut may leave",
            Over(old, 2 * kBlock, longer.mid(2 * kBlock, kBlock)), true);
        row("one byte changed in an old block", WithByteChanged(old, kBlock + 100), false);
        row("another program's text of the old length", edit.left(old.size()), false);
        row("another program's text of the new length", edit.left(longer.size()), false);
        row("the old text short of its last byte", old.chopped(1), false);
        row("the new text and one byte more", longer + 'x', false);
        // The file grows past the old end only by whole blocks of a write.
        row("the new text cut a few bytes past the old end", longer.left(old.size() + 10), false);
        row("block 1 half new, half old", Over(old, kBlock, longer.mid(kBlock, kBlock / 2)), false);
        row("the new text with one block of neither",
            Over(longer, 2 * kBlock, edit.mid(2 * kBlock, kBlock)), false);
    }
    // A new text shorter than the old: the file is cut to size once it is written.
    {
        const QByteArray shorter = Lines("new", 2 * kBlock + kBlock / 4);
        const auto row = [&](const char *name, const QByteArray &file, bool ours) {
            QTest::addRow("shorter new text: %s", name) << old << shorter << file << ours;
        };
        row("the old text", old, true);
        row("the new text", shorter, true);
        row("the new text's first block, then the old text", shorter.left(kBlock) + old.mid(kBlock),
            true);
        row("the new text's first two blocks, then the old text",
            shorter.left(2 * kBlock) + old.mid(2 * kBlock), true);
        row("the new text, then the old text's tail, not yet cut to size",
            shorter + old.mid(shorter.size()), true);
        row("block 2 new, blocks 0-1 old, as a power cut may leave",
            Over(old, 2 * kBlock, shorter.mid(2 * kBlock)), true);
        row("one byte changed in an old block", WithByteChanged(old, 3 * kBlock + 7), false);
        row("another program's text of the old length", edit.left(old.size()), false);
        row("another program's text of the new length", edit.left(shorter.size()), false);
        row("the old text cut short of the new length", old.left(shorter.size() - 1), false);
        row("the old text and one byte more", old + 'x', false);
        // Another program's save of a part of the old text, between the two lengths.
        row("the old text cut inside a block, between the lengths", old.left(3 * kBlock - 100),
            false);
        row("block 1 half new, half old", Over(old, kBlock, shorter.mid(kBlock, kBlock / 2)),
            false);
        row("the new text with one block of neither",
            Over(shorter, kBlock, edit.mid(kBlock, kBlock)), false);
    }
    // Texts past the first megabyte, which is read as one piece.
    {
        const qint64 piece = file_primitives::kPiece;
        const QByteArray bigOld = Lines("old", piece + kBlock + kBlock / 2);
        const QByteArray bigNew = Lines("new", piece + 3 * kBlock);
        const auto row = [&](const char *name, const QByteArray &file, bool ours) {
            QTest::addRow("past a megabyte: %s", name) << bigOld << bigNew << file << ours;
        };
        row("the new text's blocks up to a block past the megabyte, then the old text",
            bigNew.left(piece + kBlock) + bigOld.mid(piece + kBlock), true);
        row("the new text", bigNew, true);
        row("the new text and one byte more", bigNew + 'x', false);
        row("one byte changed in the block past the megabyte",
            WithByteChanged(bigNew, piece + kBlock + 3), false);
    }
    // Nothing before: the file grows from empty.
    {
        const QByteArray made = Lines("new", 5 * kBlock + kBlock / 4);
        const auto row = [&](const char *name, const QByteArray &file, bool ours) {
            QTest::addRow("empty old text: %s", name) << QByteArray() << made << file << ours;
        };
        row("empty", QByteArray(), true);
        row("the new text", made, true);
        row("the new text's first two blocks", made.left(2 * kBlock), true);
        row("the new text cut inside a block", made.left(kBlock + kBlock / 2), false);
        row("another program's text", edit.left(2 * kBlock), false);
    }
    // Nothing after: the file is cut to nothing, or the old text put back over nothing.
    {
        const auto row = [&](const char *name, const QByteArray &file, bool ours) {
            QTest::addRow("empty new text: %s", name) << old << QByteArray() << file << ours;
        };
        row("the old text", old, true);
        row("empty", QByteArray(), true);
        row("the old text's first two blocks", old.left(2 * kBlock), true);
        row("one byte changed in an old block", WithByteChanged(old, 10), false);
        row("the old text's first bytes", old.left(5), false);
        row("another program's text", edit.left(kBlock), false);
    }
}

void TestTornWrite::isOurTornWrite()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, newText);
    QFETCH(QByteArray, file);
    QFETCH(bool, ours);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath("index.html"));
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        const bool written = ::write(fd, file.constData(), size_t(file.size())) == file.size();
        QCOMPARE(::close(fd), 0);
        QVERIFY(written);
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    // Wherever the descriptor stands, the file is read from its start.
    QCOMPARE(::lseek(fd, 0, SEEK_END), off_t(file.size()));

    QCOMPARE(IsOurTornWrite(fd, old, DigestBlocks(newText, old.size())), ours);
}

void TestTornWrite::writeStoppedAt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("piece"); // the content comes in pieces of this size
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<qint64>("cut");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("left");

    const QByteArray old = "0123456789abcdef";
    const QByteArray longer = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const QByteArray shorter = "ABCDEFGHIJ";
    QTest::newRow("stopped before anything")
        << longer << qint64(64) << old << qint64(0) << qint64(16) << QByteArray("0123456789abcdef");
    QTest::newRow("stopped inside the old text")
        << longer << qint64(64) << old << qint64(5) << qint64(16) << QByteArray("ABCDE56789abcdef");
    QTest::newRow("stopped where a piece ends")
        << longer << qint64(4) << old << qint64(8) << qint64(16) << QByteArray("ABCDEFGH89abcdef");
    QTest::newRow("stopped inside a piece")
        << longer << qint64(4) << old << qint64(6) << qint64(16) << QByteArray("ABCDEF6789abcdef");
    QTest::newRow("stopped past the old text's end")
        << longer << qint64(4) << old << qint64(20) << qint64(20)
        << QByteArray("ABCDEFGHIJKLMNOPQRST");
    QTest::newRow("a longer text all written")
        << longer << qint64(7) << old << qint64(26) << qint64(26) << longer;
    QTest::newRow("a shorter text all written, not yet cut to size")
        << shorter << qint64(3) << old << qint64(10) << qint64(16)
        << QByteArray("ABCDEFGHIJabcdef");
    QTest::newRow("a file shorter than the old text")
        << shorter << qint64(64) << old << qint64(3) << qint64(12) << QByteArray("ABC3456789ab");
    QTest::newRow("nothing before")
        << longer << qint64(4) << QByteArray() << qint64(9) << qint64(9) << QByteArray("ABCDEFGHI");
}

void TestTornWrite::writeStoppedAt()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, piece);
    QFETCH(QByteArray, old);
    QFETCH(qint64, cut);
    QFETCH(qint64, size);
    QFETCH(QByteArray, left);

    const FileContent stopped = WriteStoppedAt(InPieces(content, piece), old, cut, size);
    QByteArray bytes;
    const FileResult produced = stopped.produce([&](const char *data, qint64 length) {
        bytes.append(data, length);
        return FileResult{};
    });

    QVERIFY(produced.ok());
    QCOMPARE(stopped.size(), size);
    QCOMPARE(bytes, left);
}

QTEST_GUILESS_MAIN(TestTornWrite)
#include "tst_torn_write.moc"
