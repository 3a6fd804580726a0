/*
 * Tests LeftoverName, which turns a leaf file name, a role, a keep-original flag and an inode into
 * a hidden name (a dot, the leaf, .lumivu-, a role token, then a random part) and parses such
 * names back. roundTrip checks the start of each made name and that parse restores every field;
 * randomPart checks that two names made from one value differ; notOurs lists names parse must
 * refuse. longLeaf and longLeafForm check that leaves of 200 bytes or more stand as a prefix plus
 * digest, still fit in 255 bytes, and match through standsFor only the exact leaf.
 */
#include "core/files/leftover_name.h"

#include <QTest>

#include <limits>

using namespace lumivu;

namespace lumivu
{

// Names the roles in failure messages.
char *toString(LeftoverName::Role role)
{
    // QTest prints a Role in a failed QCOMPARE through this overload; it returns a qstrdup copy
    // because QTest frees the string with delete[].
    switch (role) {
    case LeftoverName::Role::Part:
        return qstrdup("Part");
    case LeftoverName::Role::Copy:
        return qstrdup("Copy");
    case LeftoverName::Role::Swap:
        return qstrdup("Swap");
    case LeftoverName::Role::Aside:
        return qstrdup("Aside");
    case LeftoverName::Role::Mark:
        return qstrdup("Mark");
    case LeftoverName::Role::Kept:
        return qstrdup("Kept");
    case LeftoverName::Role::Drop:
        return qstrdup("Drop");
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return qstrdup("?");
}

} // namespace lumivu

namespace
{

using Role = LeftoverName::Role;

// Prints as 18446744073709551615, 20 digits, the longest number a swap name can carry.
constexpr quint64 kMaxInode = std::numeric_limits<quint64>::max();
constexpr qsizetype kMaxFileName = 255;

// A leaf of 230 bytes, and how its hidden names give it: its first 167 bytes, "~" and the first 16
// bytes of its SHA-256 in hex (worked out apart from the code).
const QByteArray kLongLeaf = QByteArray(225, 'a') + ".html";
// 167 + 1 + 32 = 200 bytes standing for the 230-byte leaf; the digest is a fixed expected value,
// so any change to how leaves are cut shows here.
const QByteArray kLongLeafHidden = QByteArray(167, 'a') + "~70ed19431615c75c04753dd25a8e5a40";

// keepOriginal and inode default to false and 0, the values a role that carries neither must parse
// back to.
LeftoverName Leftover(const QByteArray &leaf, Role role, bool keepOriginal = false,
                      quint64 inode = 0)
{
    LeftoverName name;
    name.leaf = leaf;
    name.role = role;
    name.keepOriginal = keepOriginal;
    name.inode = inode;
    return name;
}

} // namespace

class TestLeftoverName : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("leaf");
        QTest::addColumn<Role>("role");
        QTest::addColumn<bool>("keepOriginal");
        QTest::addColumn<quint64>("inode");
        QTest::addColumn<QByteArray>("prefix"); // how the made name starts; the whole Mark name

        QTest::newRow("part") << QByteArray("index.html") << Role::Part << false << quint64(0)
                              << QByteArray(".index.html.lumivu-part-");
        QTest::newRow("copy") << QByteArray("index.html") << Role::Copy << false << quint64(0)
                              << QByteArray(".index.html.lumivu-copy-");
        // Swap puts b (keep) or d (drop) then the inode in decimal straight after its token: true
        // and 1234567 give swapb1234567.
        QTest::newRow("swap, backup")
            << QByteArray("index.html") << Role::Swap << true << quint64(1234567)
            << QByteArray(".index.html.lumivu-swapb1234567-");
        QTest::newRow("swap, dropped, largest inode")
            << QByteArray("photos.rss") << Role::Swap << false << kMaxInode
            << QByteArray(".photos.rss.lumivu-swapd18446744073709551615-");
        // Aside carries the b or d kind but no number, so its inode stays 0.
        QTest::newRow("aside, backup") << QByteArray("index.html") << Role::Aside << true
                                       << quint64(0) << QByteArray(".index.html.lumivu-asideb-");
        QTest::newRow("aside, dropped") << QByteArray("index.html") << Role::Aside << false
                                        << quint64(0) << QByteArray(".index.html.lumivu-asided-");
        QTest::newRow("kept") << QByteArray("photos.rss") << Role::Kept << false << quint64(0)
                              << QByteArray(".photos.rss.lumivu-kept-");
        QTest::newRow("mark") << QByteArray("index.html") << Role::Mark << false << quint64(0)
                              << QByteArray(".index.html.lumivu-mark-");
        QTest::newRow("drop") << QByteArray("index.html") << Role::Drop << false << quint64(0)
                              << QByteArray(".index.html.lumivu-drop-");
        QTest::newRow("leaf with dashes")
            << QByteArray("my-album-2024.html") << Role::Swap << true << quint64(42)
            << QByteArray(".my-album-2024.html.lumivu-swapb42-");
        // A parse that split at the first .lumivu- would read the leaf as a and fail this row;
        // only the last marker ends the leaf.
        QTest::newRow("leaf with the marker")
            << QByteArray("a.lumivu-swapb7-x") << Role::Aside << false << quint64(0)
            << QByteArray(".a.lumivu-swapb7-x.lumivu-asided-");
        // The hidden dot is added to a leaf that already starts with one, giving two leading dots.
        QTest::newRow("leaf is a leftover name")
            << QByteArray(".index.html.lumivu-mark") << Role::Mark << false << quint64(0)
            << QByteArray("..index.html.lumivu-mark.lumivu-mark-");
        QTest::newRow("leaf ending in the marker")
            << QByteArray("index.lumivu-") << Role::Copy << false << quint64(0)
            << QByteArray(".index.lumivu-.lumivu-copy-");
        // The leaf is handled as raw bytes, so multibyte UTF-8 must come back unchanged.
        const QByteArray utf8 = QStringLiteral("\u00e1lbum \u65e5\u672c.html").toUtf8();
        QTest::newRow("leaf in UTF-8") << utf8 << Role::Part << false << quint64(0)
                                       << QByteArray("." + utf8 + ".lumivu-part-");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, leaf);
        QFETCH(Role, role);
        QFETCH(bool, keepOriginal);
        QFETCH(quint64, inode);
        QFETCH(QByteArray, prefix);

        const QByteArray made = Leftover(leaf, role, keepOriginal, inode).make();
        // The made name must be strictly longer than the prefix, that is, its random part is never
        // empty; on failure the name is printed.
        QVERIFY2(made.startsWith(prefix) && made.size() > prefix.size(), made.constData());

        const std::optional<LeftoverName> parsed = LeftoverName::parse(made);
        QVERIFY2(parsed.has_value(), made.constData());
        QCOMPARE(parsed->role, role);
        QCOMPARE(parsed->leaf, leaf);
        // Checked for every role, so a role that carries no flag or inode must give false and 0
        // back, as Leftover passed them.
        QCOMPARE(parsed->keepOriginal, keepOriginal);
        QCOMPARE(parsed->inode, inode);
    }

    // The one name an earlier version gave every mark is still read as a mark.
    void earlierMarkName()
    {
        // The mark is the one role parse takes with no hyphen and random part after its token;
        // notOurs refuses part in the same form.
        const std::optional<LeftoverName> parsed = LeftoverName::parse(".index.html.lumivu-mark");
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->role, Role::Mark);
        QCOMPARE(parsed->leaf, QByteArray("index.html"));
    }

    void randomPart_data()
    {
        QTest::addColumn<Role>("role");
        QTest::addColumn<bool>("same"); // the name is fixed

        QTest::newRow("part") << Role::Part << false;
        QTest::newRow("copy") << Role::Copy << false;
        QTest::newRow("swap") << Role::Swap << false;
        QTest::newRow("aside") << Role::Aside << false;
        QTest::newRow("mark") << Role::Mark << false;
        QTest::newRow("kept") << Role::Kept << false;
        QTest::newRow("drop") << Role::Drop << false;
    }
    void randomPart()
    {
        QFETCH(Role, role);
        QFETCH(bool, same);

        // The flag and the inode are fixed, so a difference between the two names can come only
        // from the random part.
        const LeftoverName name = Leftover("index.html", role, true, 99);
        const QByteArray first = name.make();
        const QByteArray second = name.make();
        QCOMPARE(first == second, same);
    }

    void notOurs_data()
    {
        QTest::addColumn<QByteArray>("name");

        QTest::newRow("plain file") << QByteArray("index.html");
        QTest::newRow("hidden file") << QByteArray(".index.html");
        // Without the leading dot the name is not hidden, whatever follows.
        QTest::newRow("no leading dot") << QByteArray("index.html.lumivu-part-k3j9");
        QTest::newRow("empty leaf") << QByteArray(".lumivu-part-k3j9");
        // One dot for hiding and the marker's own dot leave the leaf empty.
        QTest::newRow("empty leaf after two dots") << QByteArray("..lumivu-part-k3j9");
        QTest::newRow("nothing after the marker") << QByteArray(".index.html.lumivu-");
        QTest::newRow("unknown token") << QByteArray(".index.html.lumivu-temp-k3j9");
        QTest::newRow("token case") << QByteArray(".index.html.lumivu-PART-k3j9");
        QTest::newRow("no random part") << QByteArray(".index.html.lumivu-part");
        QTest::newRow("empty random part") << QByteArray(".index.html.lumivu-copy-");
        QTest::newRow("mark with more") << QByteArray(".index.html.lumivu-marks");
        QTest::newRow("swap without kind") << QByteArray(".index.html.lumivu-swap12-k3j9");
        QTest::newRow("swap with unknown kind") << QByteArray(".index.html.lumivu-swapx12-k3j9");
        // An inode is decimal digits only, with no sign and no leading zero and within 64 bits, so
        // each inode has one spelling; 18446744073709551616 is one past the largest.
        QTest::newRow("swap without number") << QByteArray(".index.html.lumivu-swapb-k3j9");
        QTest::newRow("swap number with letters") << QByteArray(".index.html.lumivu-swapb12x-k3j9");
        QTest::newRow("swap number beyond 64 bits")
            << QByteArray(".index.html.lumivu-swapb18446744073709551616-k3j9");
        QTest::newRow("swap number with a sign") << QByteArray(".index.html.lumivu-swapb+12-k3j9");
        QTest::newRow("swap number with a leading zero")
            << QByteArray(".index.html.lumivu-swapd012-k3j9");
        QTest::newRow("aside without kind") << QByteArray(".index.html.lumivu-aside-k3j9");
        QTest::newRow("aside with unknown kind") << QByteArray(".index.html.lumivu-asidex-k3j9");
        QTest::newRow("aside with two kinds") << QByteArray(".index.html.lumivu-asidebd-k3j9");
        // A long leaf stands only in the one form.
        QTest::newRow("leaf cut without a digest, as an earlier version cut it")
            << "." + QByteArray(200, 'a') + ".lumivu-part-k3j9";
        // The digest must be lowercase hex of exactly 32 digits, after exactly 167 leaf bytes and
        // a tilde.
        QTest::newRow("long leaf with a digest in capitals")
            << "." + kLongLeafHidden.toUpper() + ".lumivu-part-k3j9";
        QTest::newRow("long leaf with a digest digit too many")
            << "." + kLongLeafHidden + "0.lumivu-part-k3j9";
        QTest::newRow("long leaf with a byte too many before the digest")
            << "." + QByteArray(168, 'a') + kLongLeafHidden.mid(167) + ".lumivu-part-k3j9";
        QTest::newRow("long leaf with another sign before the digest")
            << "." + QByteArray(kLongLeafHidden).replace('~', '-') + ".lumivu-part-k3j9";
        // A 230-byte leaf written whole is refused: leaves of 200 bytes or more stand only in the
        // cut form.
        QTest::newRow("whole leaf longer than any stands")
            << "." + QByteArray(225, 'a') + ".html.lumivu-part-k3j9";
    }
    void notOurs()
    {
        QFETCH(QByteArray, name);
        QVERIFY2(!LeftoverName::parse(name).has_value(), name.constData());
    }

    // Up to 199 bytes a leaf stands whole in its hidden names; from 200 bytes on, which would leave
    // no room for the rest, as its first bytes and a digest. Either way every name fits, and is
    // read back as standing for that leaf and no other, not even one that differs only at the end.
    void longLeaf_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("whole");

        QTest::newRow("199 bytes") << 199 << true;
        QTest::newRow("200 bytes") << 200 << false;
        QTest::newRow("201 bytes") << 201 << false;
        QTest::newRow("230 bytes") << 230 << false;
        QTest::newRow("250 bytes") << 250 << false;
        QTest::newRow("255 bytes") << 255 << false;
    }
    void longLeaf()
    {
        QFETCH(int, length);
        QFETCH(bool, whole);

        // length - 5 bytes of the repeated pattern plus .html give a leaf of exactly length bytes.
        const QByteArray leaf = QByteArray("summer-album-").repeated(20).left(length - 5) + ".html";
        QByteArray neighbour = leaf;
        // Changes the last byte before .html, past the 167 bytes a cut leaf keeps, so for cut
        // leaves only the digest tells the two apart.
        neighbour[length - 6] = '_';
        for (const Role role : {Role::Part, Role::Copy, Role::Swap, Role::Aside, Role::Mark,
                                Role::Kept, Role::Drop}) {
            // A kept swap with the largest inode makes the longest name: 1 dot + 200 leaf bytes +
            // 13 for .lumivu-swapb + 20 digits + 1 hyphen = 235, leaving 20 bytes for the random
            // part.
            const QByteArray made = Leftover(leaf, role, true, kMaxInode).make();
            QVERIFY2(made.size() <= kMaxFileName, made.constData());

            const std::optional<LeftoverName> parsed = LeftoverName::parse(made);
            QVERIFY2(parsed.has_value(), made.constData());
            QCOMPARE(parsed->role, role);
            // keepOriginal was passed as true for every role, but only Swap and Aside carry it in
            // the name.
            QCOMPARE(parsed->keepOriginal, role == Role::Swap || role == Role::Aside);
            QCOMPARE(parsed->inode, role == Role::Swap ? kMaxInode : 0);
            // cut is set exactly when the leaf had to be shortened, from 200 bytes on.
            QCOMPARE(parsed->cut, !whole);
            if (whole) {
                QVERIFY(made.startsWith("." + leaf + ".lumivu-"));
                QCOMPARE(parsed->leaf, leaf);
            }
            QVERIFY(parsed->standsFor(leaf));
            QVERIFY(!parsed->standsFor(neighbour));
            // A leaf one byte shorter or longer must not match either, so standsFor compares the
            // whole leaf, not just its kept prefix.
            QVERIFY(!parsed->standsFor(leaf.chopped(1)));
            QVERIFY(!parsed->standsFor(leaf + "l"));
        }
    }

    // The form of a long leaf, byte for byte: names made by one version are read by the next.
    void longLeafForm()
    {
        const QByteArray made = Leftover(kLongLeaf, Role::Swap, true, 1234567).make();
        QVERIFY2(made.startsWith("." + kLongLeafHidden + ".lumivu-swapb1234567-"),
                 made.constData());

        // A name written by hand, with a fixed random part, must parse the same as one that make
        // produced.
        const std::optional<LeftoverName> parsed =
            LeftoverName::parse("." + kLongLeafHidden + ".lumivu-asided-k3j9");
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->role, Role::Aside);
        QVERIFY(parsed->cut);
        // A cut name reads back its 200 hidden bytes as the leaf, not the original 230; only
        // standsFor ties it to the full leaf.
        QCOMPARE(parsed->leaf, kLongLeafHidden);
        QVERIFY(parsed->standsFor(kLongLeaf));
    }
};

QTEST_GUILESS_MAIN(TestLeftoverName)
#include "tst_leftover_name.moc"
