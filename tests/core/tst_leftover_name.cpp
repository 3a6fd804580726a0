/*
 * Checks LeftoverName, which turns a page's leaf name, a role, a keep-original flag and an inode
 * into a hidden name beside the page, and parses such names back. roundTrip makes a name from each
 * row's fields, checks how it starts, and parses it back to the same four fields. randomPart shows
 * that two makes from the same fields differ, and notOurs feeds names that parse must refuse.
 * longLeaf checks that long leaves are cut to fit and are then no longer recognised. The toString
 * overload in the library's namespace lets QCOMPARE print roles, and Leftover fills a LeftoverName
 * in one call.
 */
#include "core/leftover_name.h"

#include <QTest>

#include <limits>

using namespace lumivu;

namespace lumivu
{

// Names the roles in failure messages.
char *toString(LeftoverName::Role role)
{
    // QTest frees the returned string with delete[], so each branch hands back a qstrdup copy
    // rather than a literal.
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
    // Reached only for a value outside the seven enumerators, such as an integer cast to Role, so
    // a failure message still prints something.
    return qstrdup("?");
}

} // namespace lumivu

namespace
{

using Role = LeftoverName::Role;

// The widest inode: its twenty decimal digits make the longest Swap token, and longLeaf uses it to
// check the length limit at its hardest.
constexpr quint64 kMaxInode = std::numeric_limits<quint64>::max();
// The byte limit that longLeaf holds every made name to, whatever the leaf's length.
constexpr qsizetype kMaxFileName = 255;

// keepOriginal and inode default to false and 0. In the expected names only Swap shows the inode,
// and only Swap and Aside show the b or d kind, so most rows leave the defaults.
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
    // Each row gives the four fields and the bytes the made name must start with: a dot, the leaf,
    // the marker, the role's token, then a dash before the random part.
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
        // keepOriginal true is written as b, false as d, and Swap puts the inode in decimal after
        // it. Here 1234567 gives "swapb1234567-".
        QTest::newRow("swap, backup")
            << QByteArray("index.html") << Role::Swap << true << quint64(1234567)
            << QByteArray(".index.html.lumivu-swapb1234567-");
        // The largest inode still round-trips, so parse reads the full 64-bit range back without
        // overflow.
        QTest::newRow("swap, dropped, largest inode")
            << QByteArray("photos.rss") << Role::Swap << false << kMaxInode
            << QByteArray(".photos.rss.lumivu-swapd18446744073709551615-");
        QTest::newRow("aside, backup") << QByteArray("index.html") << Role::Aside << true
                                       << quint64(0) << QByteArray(".index.html.lumivu-asideb-");
        QTest::newRow("aside, dropped") << QByteArray("index.html") << Role::Aside << false
                                        << quint64(0) << QByteArray(".index.html.lumivu-asided-");
        QTest::newRow("kept") << QByteArray("photos.rss") << Role::Kept << false << quint64(0)
                              << QByteArray(".photos.rss.lumivu-kept-");
        // A made Mark name also gets a dash and a random part; only parse accepts the bare form,
        // as earlierMarkName shows.
        QTest::newRow("mark") << QByteArray("index.html") << Role::Mark << false << quint64(0)
                              << QByteArray(".index.html.lumivu-mark-");
        QTest::newRow("drop") << QByteArray("index.html") << Role::Drop << false << quint64(0)
                              << QByteArray(".index.html.lumivu-drop-");
        QTest::newRow("leaf with dashes")
            << QByteArray("my-album-2024.html") << Role::Swap << true << quint64(42)
            << QByteArray(".my-album-2024.html.lumivu-swapb42-");
        // The leaf itself holds the marker and a Swap token. For the leaf to come back whole,
        // parse must split at the marker that ends the name, not at the first one.
        QTest::newRow("leaf with the marker")
            << QByteArray("a.lumivu-swapb7-x") << Role::Aside << false << quint64(0)
            << QByteArray(".a.lumivu-swapb7-x.lumivu-asided-");
        // A leaf that is already a leftover name gives two leading dots; parse strips exactly one,
        // and the leaf keeps its own.
        QTest::newRow("leaf is a leftover name")
            << QByteArray(".index.html.lumivu-mark") << Role::Mark << false << quint64(0)
            << QByteArray("..index.html.lumivu-mark.lumivu-mark-");
        // A leaf ending in the marker's last bytes must not confuse where the role token starts.
        QTest::newRow("leaf ending in the marker")
            << QByteArray("index.lumivu-") << Role::Copy << false << quint64(0)
            << QByteArray(".index.lumivu-.lumivu-copy-");
        // Names are handled as bytes: the multi-byte UTF-8 characters pass through make and parse
        // unchanged.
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
        // Longer than the prefix means at least one random byte follows the dash. QVERIFY2 prints
        // the made name when the check fails.
        QVERIFY2(made.startsWith(prefix) && made.size() > prefix.size(), made.constData());

        // parse takes the whole made name, random part included, and must give back every field
        // that was put in.
        const std::optional<LeftoverName> parsed = LeftoverName::parse(made);
        QVERIFY2(parsed.has_value(), made.constData());
        QCOMPARE(parsed->role, role);
        QCOMPARE(parsed->leaf, leaf);
        QCOMPARE(parsed->keepOriginal, keepOriginal);
        QCOMPARE(parsed->inode, inode);
    }

    // The one name an earlier version gave every mark is still read as a mark.
    void earlierMarkName()
    {
        // The bare name with neither dash nor random part, which the notOurs rows refuse for every
        // other role.
        const std::optional<LeftoverName> parsed = LeftoverName::parse(".index.html.lumivu-mark");
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->role, Role::Mark);
        QCOMPARE(parsed->leaf, QByteArray("index.html"));
    }

    void randomPart_data()
    {
        QTest::addColumn<Role>("role");
        QTest::addColumn<bool>("same"); // the name is fixed

        // Every row has same false: no role's made name is fixed.
        QTest::newRow("part") << Role::Part << false;
        QTest::newRow("copy") << Role::Copy << false;
        QTest::newRow("swap") << Role::Swap << false;
        QTest::newRow("aside") << Role::Aside << false;
        QTest::newRow("mark") << Role::Mark << false;
        QTest::newRow("kept") << Role::Kept << false;
        QTest::newRow("drop") << Role::Drop << false;
    }
    // Two makes from one unchanged LeftoverName are compared; since every row expects a
    // difference, each make must draw a new random part.
    void randomPart()
    {
        QFETCH(Role, role);
        QFETCH(bool, same);

        const LeftoverName name = Leftover("index.html", role, true, 99);
        const QByteArray first = name.make();
        const QByteArray second = name.make();
        QCOMPARE(first == second, same);
    }

    // Names that parse must refuse, each breaking one rule of the layout that roundTrip shows.
    void notOurs_data()
    {
        QTest::addColumn<QByteArray>("name");

        QTest::newRow("plain file") << QByteArray("index.html");
        QTest::newRow("hidden file") << QByteArray(".index.html");
        // Without the leading dot the name does not count as one of the hidden leftover names.
        QTest::newRow("no leading dot") << QByteArray("index.html.lumivu-part-k3j9");
        // The leading dot is followed straight by the marker, so the leaf would be empty.
        QTest::newRow("empty leaf") << QByteArray(".lumivu-part-k3j9");
        // After stripping one dot, ".lumivu-part-k3j9" is left: the marker again starts right
        // away, so the leaf is still empty.
        QTest::newRow("empty leaf after two dots") << QByteArray("..lumivu-part-k3j9");
        QTest::newRow("nothing after the marker") << QByteArray(".index.html.lumivu-");
        QTest::newRow("unknown token") << QByteArray(".index.html.lumivu-temp-k3j9");
        // Role tokens match in lower case only.
        QTest::newRow("token case") << QByteArray(".index.html.lumivu-PART-k3j9");
        // Only Mark may end right after its token; every other role needs a dash and a random
        // part.
        QTest::newRow("no random part") << QByteArray(".index.html.lumivu-part");
        // The dash alone is not enough: the random part must have at least one byte.
        QTest::newRow("empty random part") << QByteArray(".index.html.lumivu-copy-");
        // The bare Mark form must end exactly after the token, so "marks" is not a mark.
        QTest::newRow("mark with more") << QByteArray(".index.html.lumivu-marks");
        // The Swap token needs its b or d kind before the number.
        QTest::newRow("swap without kind") << QByteArray(".index.html.lumivu-swap12-k3j9");
        QTest::newRow("swap with unknown kind") << QByteArray(".index.html.lumivu-swapx12-k3j9");
        QTest::newRow("swap without number") << QByteArray(".index.html.lumivu-swapb-k3j9");
        // The Swap number is decimal digits only, ending at the dash.
        QTest::newRow("swap number with letters") << QByteArray(".index.html.lumivu-swapb12x-k3j9");
        // One more than the largest 64-bit value, so reading it would overflow and must be
        // refused.
        QTest::newRow("swap number beyond 64 bits")
            << QByteArray(".index.html.lumivu-swapb18446744073709551616-k3j9");
        // No sign is allowed, and neither is a leading zero in the next row, so each inode has one
        // spelling only, the one make writes.
        QTest::newRow("swap number with a sign") << QByteArray(".index.html.lumivu-swapb+12-k3j9");
        QTest::newRow("swap number with a leading zero")
            << QByteArray(".index.html.lumivu-swapd012-k3j9");
        // Aside needs exactly one kind letter, b or d, and nothing else before the dash.
        QTest::newRow("aside without kind") << QByteArray(".index.html.lumivu-aside-k3j9");
        QTest::newRow("aside with unknown kind") << QByteArray(".index.html.lumivu-asidex-k3j9");
        QTest::newRow("aside with two kinds") << QByteArray(".index.html.lumivu-asidebd-k3j9");
    }
    void notOurs()
    {
        QFETCH(QByteArray, name);
        // The name is printed on failure, so a wrongly accepted row is named in the log.
        QVERIFY2(!LeftoverName::parse(name).has_value(), name.constData());
    }

    // A leaf of exactly the kept length cannot be told from a longer one cut down to it, so from
    // that length on a name is made but never recognised: recovery must not act for a file whose
    // name it only has in part.
    void longLeaf_data()
    {
        // Each row gives the leaf's byte length and whether a name made from it is parsed back.
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("recognised");

        // The kept length is 200 bytes: 199 fits whole and round-trips, while 200 and more are
        // refused.
        QTest::newRow("199 bytes") << 199 << true;
        QTest::newRow("200 bytes") << 200 << false;
        QTest::newRow("201 bytes") << 201 << false;
        QTest::newRow("255 bytes") << 255 << false;
    }
    void longLeaf()
    {
        QFETCH(int, length);
        QFETCH(bool, recognised);

        // length - 5 bytes of 'p' plus ".html", so the leaf is exactly length bytes long.
        const QByteArray leaf = QByteArray(length - 5, 'p') + ".html";
        for (const Role role :
             {Role::Part, Role::Copy, Role::Swap, Role::Aside, Role::Mark, Role::Drop}) {
            // keepOriginal true and the largest inode make the longest Swap token, so the 255-byte
            // check meets the worst case.
            const QByteArray made = Leftover(leaf, role, true, kMaxInode).make();
            // Even with a 255-byte leaf, the made name keeps within the limit because the leaf is
            // cut.
            QVERIFY2(made.size() <= kMaxFileName, made.constData());
            // The leaf is cut to its first 200 bytes; for the 199-byte row, left(200) is the whole
            // leaf.
            QVERIFY(made.startsWith("." + leaf.left(200) + ".lumivu-"));

            const std::optional<LeftoverName> parsed = LeftoverName::parse(made);
            // Recognition must match the row: parsed below 200 bytes, refused from 200 on, for
            // every role in the loop.
            QVERIFY2(parsed.has_value() == recognised, made.constData());
            if (recognised) {
                QCOMPARE(parsed->role, role);
                // Below the kept length the whole leaf comes back, not a cut one.
                QCOMPARE(parsed->leaf, leaf);
            }
        }
    }
};

// Runs the slots without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestLeftoverName)
#include "tst_leftover_name.moc"
