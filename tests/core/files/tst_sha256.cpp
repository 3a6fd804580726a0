/*
 * Checks that the SHA-256 digests of fixed messages come out as known hex strings, both from one
 * call over the whole buffer and from one hasher fed in uneven pieces. It also checks that the
 * overload taking a callback calls it once for each file_primitives::kPiece-sized piece.
 */
#include "core/files/file_primitives.h"
#include "core/files/sha256.h"

#include <QTest>

#include <algorithm>
#include <array>

using namespace lumivu;

class TestSha256 : public QObject
{
    Q_OBJECT

private slots:
    void knownDigests_data();
    void knownDigests();
};

void TestSha256::knownDigests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("hexDigest");

    // The classic test messages, and one that takes three pieces.
    QTest::newRow("empty")
        << QByteArray()
        << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray(
                                "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("448 bits")
        << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
        << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    QTest::newRow("a million a")
        << QByteArray(1000000, 'a')
        << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    QTest::newRow("three million a")
        << QByteArray(3000000, 'a')
        << QByteArray("2a152c894398719c0570f83fac34ac03a0f6e8e474b995c2403aa5434f7b9dd4");
}

void TestSha256::knownDigests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, hexDigest);

    QCOMPARE(Sha256Of(QByteArrayView(bytes)).toHex(), hexDigest);

    // Pieces that end short of a 64-byte block, on one and past one, in turn.
    constexpr std::array<qsizetype, 7> kPieces = {1, 63, 64, 65, 1000, 4096, 100003};
    Sha256 incremental;
    qsizetype at = 0;
    // The loop stops once every byte is added, so the empty row adds nothing and the hasher's
    // untouched result must still match. One round of the pieces covers 105292 bytes, and the last
    // piece is cut short by std::min.
    for (size_t i = 0; at < bytes.size(); ++i) {
        const qsizetype size = std::min(kPieces[i % kPieces.size()], bytes.size() - at);
        incremental.add(QByteArrayView(bytes).sliced(at, size));
        at += size;
    }
    QCOMPARE(incremental.result().toHex(), hexDigest);

    qsizetype passes = 0;
    QCOMPARE(Sha256Of(bytes, [&passes] { ++passes; }).toHex(), hexDigest);
    // Ceiling division, so a size one byte past kPiece counts two passes, and an empty input
    // counts none.
    const qsizetype pieces = (bytes.size() + file_primitives::kPiece - 1) / file_primitives::kPiece;
    QCOMPARE(passes, pieces);
}

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"
