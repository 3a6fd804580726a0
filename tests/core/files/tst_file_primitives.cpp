/*
 * Checks that WriteContent regroups the bytes a FileContent hands to its sink into whole pieces.
 * It does this by swapping in recording versions of write and sync_file_range for the span of one
 * call. Each data row gives the sizes the producer hands over and the write sizes expected. The
 * test then compares the file's bytes, the recorded write sizes, the count of progress passes and
 * the alignment and order of each write-back request. The recorders still forward to the real
 * calls, so the file on disk is truly written.
 */
#include "core/files/file_primitives.h"
#include "core/files/system_calls.h"
#include "support/file_bytes.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace lumivu;
using file_primitives::kPiece;

namespace
{

// A write-back the file layer asked for.
struct WriteBack {
    qint64 offset;
    qint64 size;
    unsigned flags;
};

// Filled in call order by the recorders below and cleared by each RecordedCalls constructor.
QList<qint64> g_writes;
QList<WriteBack> g_writeBacks;

// Logs the size asked for, not the count returned, then forwards so the file can be read back
// afterwards.
ssize_t RecordedWrite(int fd, const void *data, size_t size)
{
    g_writes << qint64(size);
    return ::write(fd, data, size);
}

int RecordedWriteBack(int fd, off64_t offset, off64_t size, unsigned flags)
{
    g_writeBacks << WriteBack{qint64(offset), qint64(size), flags};
    return ::sync_file_range(fd, offset, size, flags);
}

// While it lives, the writes and write-backs are recorded as they are made.
class RecordedCalls
{
public:
    RecordedCalls()
    {
        g_writes.clear();
        g_writeBacks.clear();
        system_calls_testing::SystemCalls calls;
        calls.write = &RecordedWrite;
        calls.syncFileRange = &RecordedWriteBack;
        // The table in force before is kept so the destructor restores it, even when a QVERIFY
        // returns early.
        m_previous = system_calls_testing::SetSystemCalls(calls);
    }
    ~RecordedCalls() { system_calls_testing::SetSystemCalls(m_previous); }
    RecordedCalls(const RecordedCalls &) = delete;
    RecordedCalls &operator=(const RecordedCalls &) = delete;

private:
    system_calls_testing::SystemCalls m_previous;
};

// Bytes that differ from one place to the next, so that a piece written twice or out of place
// shows.
QByteArray Numbered(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

} // namespace

class TestFilePrimitives : public QObject
{
    Q_OBJECT

private slots:
    void writeContentInWholePieces_data();
    void writeContentInWholePieces();
};

void TestFilePrimitives::writeContentInWholePieces_data()
{
    QTest::addColumn<QList<qint64>>("handed");
    QTest::addColumn<QList<qint64>>("writes");

    // Above kPiece but below twice it; the first two rows expect such pieces written as handed,
    // unsplit.
    constexpr qint64 kOver = kPiece + 23000;
    QTest::newRow("a megabyte and a sliver") << QList<qint64>{kOver} << QList<qint64>{kOver};
    QTest::newRow("pieces a little over a megabyte")
        << QList<qint64>(10, kOver) << QList<qint64>(10, kOver);
    QTest::newRow("whole megabytes")
        << QList<qint64>{3 * kPiece} << QList<qint64>{kPiece, kPiece, kPiece};
    // Eight whole pieces go out, then the last whole piece is joined with the leftover half,
    // giving one write of 1.5 pieces.
    QTest::newRow("megabytes and a half at once")
        << QList<qint64>{9 * kPiece + kPiece / 2}
        << QList<qint64>{
               kPiece, kPiece, kPiece, kPiece, kPiece, kPiece, kPiece, kPiece, kPiece + kPiece / 2};
}

// Each piece goes out in one write with one pass, a rest shorter than a piece with the piece
// before it; the write-back is asked for whole pages, each page once.
void TestFilePrimitives::writeContentInWholePieces()
{
    QFETCH(QList<qint64>, handed);
    QFETCH(QList<qint64>, writes);

    qint64 size = 0;
    for (qint64 piece : handed)
        size += piece;
    const QByteArray bytes = Numbered(size);
    // Hands the Numbered bytes over in the row's sizes and passes back the first failing sink
    // result.
    const FileContent content(size, [&](const FileContent::Sink &sink) {
        qint64 at = 0;
        for (qint64 piece : handed) {
            if (FileResult put = sink(bytes.constData() + at, piece); !put.ok())
                return put;
            at += piece;
        }
        return FileResult{};
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("file");
    file_primitives::Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    QVERIFY(fd.valid());

    // Counted by the progress callback and expected to equal the number of writes.
    qsizetype passes = 0;
    {
        // Recording covers only WriteContent, so the close below adds no entries.
        RecordedCalls recorded;
        QVERIFY(file_primitives::WriteContent(fd.get(), content, [&passes] { ++passes; }).ok());
    }
    QVERIFY(fd.close().ok());

    QCOMPARE(ReadFileBytes(path), bytes);
    QCOMPARE(g_writes, writes);
    QCOMPARE(passes, writes.size());
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    qint64 startedUpTo = 0;
    for (const WriteBack &writeBack : g_writeBacks) {
        QVERIFY(writeBack.size > 0);
        QCOMPARE(writeBack.offset % page, qint64(0));
        QCOMPARE(writeBack.size % page, qint64(0));
        // Only requests that start write-back must move forward, each beginning at or after the
        // end of the last, so no page is started twice.
        if (writeBack.flags == SYNC_FILE_RANGE_WRITE) {
            QVERIFY(writeBack.offset >= startedUpTo);
            startedUpTo = writeBack.offset + writeBack.size;
        }
    }
}

QTEST_GUILESS_MAIN(TestFilePrimitives)
#include "tst_file_primitives.moc"
