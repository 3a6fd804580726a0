/*
 * Tests the photo-feed routines with Qt Test. The routines covered are placeholder expansion, the
 * exact RSS bytes BuildPhotoFeed writes, the size PhotoFeedSize predicts, the limit on feed size,
 * count parsing, character checks on patterns, and saving into a folder another process holds.
 * Each data-driven slot reads its rows, set up by the matching _data function, through QFETCH. The
 * helpers in the anonymous namespace rebuild one item byte for byte and split a built feed back
 * into items, so a row can check a single item. Most tests call BuildPhotoFeed(...).value(), so
 * every feed outside the oversized case must be produced.
 */
#include "core/photo_feed.h"

#include "support/file_bytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <limits>

using lumivu::BuildPhotoFeed;
using lumivu::FindInvalidFeedCharacter;
using lumivu::InvalidFeedCharacter;
using lumivu::kMaxPhotoFeedBytes;
using lumivu::ParsePhotoCount;
using lumivu::PatternField;
using lumivu::PhotoFeedPatterns;
using lumivu::PhotoFeedSize;
using lumivu::ReplacePlaceHolders;
using namespace Qt::StringLiterals;

// PhotoFeedPatterns has to be a registered metatype before QTest::addColumn and QFETCH can carry
// it as row data.
Q_DECLARE_METATYPE(PhotoFeedPatterns)

namespace
{

// The constructor takes link, picture, thumbnail in that order, while Item takes link, thumbnail,
// picture. Every row below keeps that mapping. The literal parts are 11, 11 and 15 characters, so
// each item here is 136 fixed bytes plus 37 plus three copies of its number's digits.
const PhotoFeedPatterns kStartPatterns{u"Pages/<N>.html"_s, u"Images/<N>.jpg"_s,
                                       u"Thumbnails/<N>.jpg"_s};

// 57 + 64 + 15 = 136 bytes. With the 22-byte footer, a feed has 158 bytes around its items, the
// figure the size tests build on.
const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
                           "<rss xmlns:media=\"http://search.yahoo.com/mrss\" version=\"2.0\">\r\n"
                           "    <channel>\r\n";
const QByteArray kFooter = "    </channel>\r\n"
                           "</rss>";
// SplitItems uses this line as the item delimiter. That works because escaping turns any '<'
// coming from a pattern into &lt;, so expanded text never contains this line.
const QByteArray kItemEnd = "        </item>\r\n";

// One item as the feed writes it, from the three (already escaped) expansions.
QByteArray Item(const QByteArray &link, const QByteArray &thumbnail, const QByteArray &picture)
{
    // The fixed text comes to 136 bytes: 16 + 18 + 9 + 34 + 5 + 32 + 5 + 17. Arguments are pasted
    // in unchanged, so callers pass text already escaped and UTF-8 encoded.
    return "        <item>\r\n"
           "            <link>" +
           link +
           "</link>\r\n"
           "            <media:thumbnail url=\"" +
           thumbnail +
           "\"/>\r\n"
           "            <media:content url=\"" +
           picture +
           "\"/>\r\n"
           "        </item>\r\n";
}

// Splits a feed into its items; false when the fixed text around them is not there.
bool SplitItems(const QByteArray &feed, QList<QByteArray> *items)
{
    // A feed with no items, header directly followed by footer, skips the loop and returns true
    // with nothing appended.
    if (!feed.startsWith(kHeader) || !feed.endsWith(kFooter))
        return false;
    // Items are appended and the list is never cleared, so callers pass an empty list.
    qsizetype start = kHeader.size();
    const qsizetype end = feed.size() - kFooter.size();
    while (start < end) {
        const qsizetype next = feed.indexOf(kItemEnd, start);
        // No further closing line, or one that runs into the footer, means the body is not a whole
        // run of items.
        if (next < 0 || next + kItemEnd.size() > end)
            return false;
        // Each piece runs from where the previous one ended through its own closing line, so its
        // opening tag and contents belong to it.
        items->append(feed.mid(start, next + kItemEnd.size() - start));
        start = next + kItemEnd.size();
    }
    return start == end;
}

QByteArray Zeros(qsizetype count)
{
    return QByteArray(count, '0');
}

} // namespace

class TestPhotoFeed : public QObject
{
    Q_OBJECT

private slots:
    void saveLeavesAFeedMadeWhileItWaits_data();
    void saveLeavesAFeedMadeWhileItWaits();
    void replacePlaceHolders_data();
    void replacePlaceHolders();
    void workedExample();
    void singlePhoto();
    void feedItems_data();
    void feedItems();
    void escaping_data();
    void escaping();
    void sizeMatchesBuild_data();
    void sizeMatchesBuild();
    void hugeCountSize_data();
    void hugeCountSize();
    void refusesOversizedFeed();
    void parsePhotoCount_data();
    void parsePhotoCount();
    void findInvalidFeedCharacter_data();
    void findInvalidFeedCharacter();
    void pendingPassCalls_data();
    void pendingPassCalls();
};

// The width comes from the first valid run of N or n between angle brackets, and every placeholder
// in the pattern gets that same text. Longer numbers stay whole, the sign goes before the zeros,
// and a pattern with no valid placeholder gives a null QString. No XML escaping happens at this
// stage.
void TestPhotoFeed::replacePlaceHolders_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("page link") << u"Pages/<N>.html"_s << 7 << u"Pages/7.html"_s;
    QTest::newRow("two digits, width 1") << u"Thumbnails/<N>.jpg"_s << 12 << u"Thumbnails/12.jpg"_s;
    QTest::newRow("width 4") << u"Images/<NNNN>.jpg"_s << 12 << u"Images/0012.jpg"_s;
    QTest::newRow("width 3 alone") << u"<NNN>"_s << 7 << u"007"_s;
    QTest::newRow("width 2, longer number") << u"<NN>"_s << 123 << u"123"_s;
    QTest::newRow("width 2, one digit") << u"<NN>"_s << 5 << u"05"_s;
    QTest::newRow("width 4, five digits") << u"<NNNN>"_s << 12345 << u"12345"_s;
    QTest::newRow("largest number")
        << u"<NNNN>"_s << std::numeric_limits<qint32>::max() << u"2147483647"_s;
    QTest::newRow("width 12") << u"<NNNNNNNNNNNN>"_s << 42 << u"000000000042"_s;
    QTest::newRow("no angle brackets") << u"Images/photo.jpg"_s << 1 << QString();
    QTest::newRow("empty brackets") << u"Images/<>.jpg"_s << 1 << QString();
    QTest::newRow("unclosed run of N") << u"Images/<NNN.jpg"_s << 1 << QString();
    QTest::newRow("run of N at the end") << u"Images/<N"_s << 1 << QString();
    QTest::newRow("other letter") << u"<X>"_s << 1 << QString();
    QTest::newRow("space inside") << u"< N>"_s << 1 << QString();
    QTest::newRow("empty pattern") << QString() << 1 << QString();
    QTest::newRow("lower case") << u"p/<n>.html"_s << 7 << u"p/7.html"_s;
    QTest::newRow("lower case width 3") << u"<nnn>"_s << 7 << u"007"_s;
    QTest::newRow("mixed case") << u"<nNn>"_s << 7 << u"007"_s;
    QTest::newRow("two placeholders, first width") << u"a<NNN>b<N>c"_s << 7 << u"a007b007c"_s;
    // Only the first placeholder sets the width, so the wider second one still gets plain "12".
    QTest::newRow("second one wider") << u"<N>/<NNNN>"_s << 12 << u"12/12"_s;
    QTest::newRow("adjacent placeholders") << u"<N><N>"_s << 9 << u"99"_s;
    // "<N" has no closing bracket and stays literal. The following "<NN>" is the first valid
    // placeholder, so 3 becomes "03".
    QTest::newRow("unclosed run before one") << u"<N<NN>"_s << 3 << u"<N03"_s;
    QTest::newRow("nested brackets") << u"<<N>>"_s << 5 << u"<5>"_s;
    QTest::newRow("not escaped") << u"a&b\"<N>"_s << 1 << u"a&b\"1"_s;
    // -7 at width 3 is padded to three digits, then signed: "-007".
    QTest::newRow("negative number keeps its sign") << u"<NNN>"_s << -7 << u"-007"_s;
    QTest::newRow("smallest number")
        << u"<N>"_s << std::numeric_limits<qint32>::min() << u"-2147483648"_s;
}

void TestPhotoFeed::replacePlaceHolders()
{
    QFETCH(QString, pattern);
    QFETCH(qint32, number);
    QFETCH(QString, expected);

    const QString result = ReplacePlaceHolders(pattern, number);
    QCOMPARE(result, expected);
}

// 158 bytes around the items plus 2 × (173 + 3) = 510, where 3 is one digit in each of the three
// expansions.
void TestPhotoFeed::workedExample()
{
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
        "<rss xmlns:media=\"http://search.yahoo.com/mrss\" version=\"2.0\">\r\n"
        "    <channel>\r\n"
        "        <item>\r\n"
        "            <link>Pages/1.html</link>\r\n"
        "            <media:thumbnail url=\"Thumbnails/1.jpg\"/>\r\n"
        "            <media:content url=\"Images/1.jpg\"/>\r\n"
        "        </item>\r\n"
        "        <item>\r\n"
        "            <link>Pages/2.html</link>\r\n"
        "            <media:thumbnail url=\"Thumbnails/2.jpg\"/>\r\n"
        "            <media:content url=\"Images/2.jpg\"/>\r\n"
        "        </item>\r\n"
        "    </channel>\r\n"
        "</rss>";
    QCOMPARE(expected.size(), 510);

    // value() on an empty optional throws std::bad_optional_access, so a refused build fails the
    // test here.
    QCOMPARE(BuildPhotoFeed(2, kStartPatterns).value(), expected);
    QCOMPARE(PhotoFeedSize(2, kStartPatterns), 510);
}

void TestPhotoFeed::singlePhoto()
{
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
        "<rss xmlns:media=\"http://search.yahoo.com/mrss\" version=\"2.0\">\r\n"
        "    <channel>\r\n"
        "        <item>\r\n"
        "            <link>Pages/1.html</link>\r\n"
        "            <media:thumbnail url=\"Thumbnails/1.jpg\"/>\r\n"
        "            <media:content url=\"Images/1.jpg\"/>\r\n"
        "        </item>\r\n"
        "    </channel>\r\n"
        "</rss>";

    QCOMPARE(BuildPhotoFeed(1, kStartPatterns).value(), expected);
}

// Each row builds a whole feed of count items and compares the item at the 1-based number with the
// bytes Item produces.
void TestPhotoFeed::feedItems_data()
{
    QTest::addColumn<qint32>("count");
    QTest::addColumn<PhotoFeedPatterns>("patterns");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("expectedItem");

    const PhotoFeedPatterns wide3{u"Pages/<NNN>.html"_s, u"Images/<NNN>.jpg"_s,
                                  u"Thumbnails/<NNN>.jpg"_s};
    // Patterns with no valid placeholder expand to nothing, so the item keeps its tags around
    // empty text.
    const PhotoFeedPatterns noPlaceholder{u"index.html"_s, u"Images/<>.jpg"_s,
                                          u"Thumbnails/<N.jpg"_s};
    const PhotoFeedPatterns mixed{u"p/<nn>-<N>.html"_s,
                                  u"<NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN>"_s, u"t/<N>.jpg"_s};
    const PhotoFeedPatterns unicode{u"Seiten/<N>.html"_s, u"Bilder/Gr\u00f6\u00dfe <N>.jpg"_s,
                                    u"\U0001F600/<N>.jpg"_s};

    QTest::newRow("count 10, first")
        << 10 << kStartPatterns << 1 << Item("Pages/1.html", "Thumbnails/1.jpg", "Images/1.jpg");
    QTest::newRow("count 10, ninth")
        << 10 << kStartPatterns << 9 << Item("Pages/9.html", "Thumbnails/9.jpg", "Images/9.jpg");
    QTest::newRow("count 10, last") << 10 << kStartPatterns << 10
                                    << Item("Pages/10.html", "Thumbnails/10.jpg", "Images/10.jpg");
    QTest::newRow("width 3, first")
        << 12 << wide3 << 1 << Item("Pages/001.html", "Thumbnails/001.jpg", "Images/001.jpg");
    QTest::newRow("width 3, tenth")
        << 12 << wide3 << 10 << Item("Pages/010.html", "Thumbnails/010.jpg", "Images/010.jpg");
    QTest::newRow("width 3, last")
        << 12 << wide3 << 12 << Item("Pages/012.html", "Thumbnails/012.jpg", "Images/012.jpg");
    QTest::newRow("no placeholder") << 3 << noPlaceholder << 2 << Item("", "", "");
    // The picture's width of 40 turns 100 into 37 zeros followed by "100". The link's width comes
    // from "<nn>", so both of its placeholders get "100" unpadded.
    QTest::newRow("two placeholders, lower case, width 40")
        << 100 << mixed << 100 << Item("p/100-100.html", "t/100.jpg", Zeros(37) + "100");
    // The emoji pattern is the thumbnail, third in the patterns but second in Item. Non-ASCII text
    // is written as its UTF-8 bytes.
    QTest::newRow("non-ASCII as UTF-8") << 2 << unicode << 2
                                        << Item("Seiten/2.html", "\xf0\x9f\x98\x80/2.jpg",
                                                "Bilder/Gr\xc3\xb6\xc3\x9f"
                                                "e 2.jpg");
}

void TestPhotoFeed::feedItems()
{
    QFETCH(qint32, count);
    QFETCH(PhotoFeedPatterns, patterns);
    QFETCH(int, number);
    QFETCH(QByteArray, expectedItem);

    QList<QByteArray> items;
    QVERIFY(SplitItems(BuildPhotoFeed(count, patterns).value(), &items));
    QCOMPARE(items.size(), count);
    // Subtracting 1 maps the 1-based photo number to the list index.
    QCOMPARE(items.at(number - 1), expectedItem);
}

// The same pattern goes into all three fields, so one expected string covers the link text and
// both url attributes.
void TestPhotoFeed::escaping_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("ampersand") << u"a&b/<N>.jpg"_s << QByteArray("a&amp;b/1.jpg");
    QTest::newRow("less-than") << u"a<b/<N>.jpg"_s << QByteArray("a&lt;b/1.jpg");
    QTest::newRow("greater-than") << u"a>b/<N>.jpg"_s << QByteArray("a&gt;b/1.jpg");
    QTest::newRow("double quote") << u"a\"b/<N>.jpg"_s << QByteArray("a&quot;b/1.jpg");
    // Only the literal text is escaped. The digits put in for the placeholder contain nothing to
    // escape.
    QTest::newRow("all four after the placeholder")
        << u"<N>?x=\"<&>\""_s << QByteArray("1?x=&quot;&lt;&amp;&gt;&quot;");
    // The unclosed "<N" and the empty "<>" stay literal and are escaped. Only the final "<N>"
    // expands.
    QTest::newRow("brackets that are no placeholder")
        << u"<N<>/<N>"_s << QByteArray("&lt;N&lt;&gt;/1");
    // The url attributes are written inside double quotes, so an apostrophe needs no reference.
    QTest::newRow("apostrophe stays") << u"it's/<N>"_s << QByteArray("it's/1");
    // A reader would turn these into spaces, or a CR into a LF: references keep them.
    QTest::newRow("tab, line feed, carriage return")
        << u"a\tb\nc\rd/<N>"_s << QByteArray("a&#9;b&#10;c&#13;d/1");
}

void TestPhotoFeed::escaping()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, expected);

    QList<QByteArray> items;
    QVERIFY(SplitItems(BuildPhotoFeed(1, PhotoFeedPatterns{pattern, pattern, pattern}).value(),
                       &items));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first(), Item(expected, expected, expected));
}

// PhotoFeedSize must predict the exact byte count BuildPhotoFeed returns. The rows include zero
// and negative counts, padding, several placeholders, growth from escaping, multi-byte UTF-8 and a
// lone surrogate.
void TestPhotoFeed::sizeMatchesBuild_data()
{
    QTest::addColumn<qint32>("count");
    QTest::addColumn<PhotoFeedPatterns>("patterns");

    const PhotoFeedPatterns wide4{u"Images/<NNNN>.jpg"_s, u"Images/<NNNN>.jpg"_s,
                                  u"Images/<NNNN>.jpg"_s};
    const PhotoFeedPatterns wide40{u"<NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN>"_s, u"<N>"_s,
                                   u""_s};
    const PhotoFeedPatterns several{u"<NN>/<N>/<NNN>"_s, u"<n><n>"_s, u"x"_s};
    const PhotoFeedPatterns escaped{u"a&b<N>"_s, u"\"<N>\""_s, u"<<N>>"_s};
    const PhotoFeedPatterns unicode{u"\u00e9<N>"_s, u"\U0001F600<N>"_s,
                                    QString(QChar(0xD800)) + u"<N>"_s};

    QTest::newRow("no items") << 0 << kStartPatterns;
    // Whatever a negative count makes the build write, the size prediction must agree with it byte
    // for byte.
    QTest::newRow("negative count") << -5 << kStartPatterns;
    QTest::newRow("1") << 1 << kStartPatterns;
    QTest::newRow("9") << 9 << kStartPatterns;
    QTest::newRow("10") << 10 << kStartPatterns;
    QTest::newRow("99") << 99 << kStartPatterns;
    QTest::newRow("100") << 100 << kStartPatterns;
    QTest::newRow("10001") << 10001 << kStartPatterns;
    QTest::newRow("width 4, 10001") << 10001 << wide4;
    QTest::newRow("width 40") << 1000 << wide40;
    QTest::newRow("several placeholders") << 1234 << several;
    QTest::newRow("escaped characters") << 57 << escaped;
    QTest::newRow("non-ASCII and a lone surrogate") << 11 << unicode;
    // Default-constructed patterns leave all three fields empty.
    QTest::newRow("empty patterns") << 3 << PhotoFeedPatterns{};
}

void TestPhotoFeed::sizeMatchesBuild()
{
    QFETCH(qint32, count);
    QFETCH(PhotoFeedPatterns, patterns);

    QCOMPARE(PhotoFeedSize(count, patterns),
             qint64(BuildPhotoFeed(count, patterns).value().size()));
}

void TestPhotoFeed::hugeCountSize_data()
{
    QTest::addColumn<PhotoFeedPatterns>("patterns");
    QTest::addColumn<qint64>("expected");

    // 158 bytes around the items; per item 173 fixed bytes and three times its digits, which
    // add up to 20,363,725,369 over 1 .. 2^31 - 1.
    QTest::newRow("start patterns") << kStartPatterns << Q_INT64_C(432605847196);
    // 136 fixed bytes per item and three numbers of 1000 digits each.
    const QString wide = u'<' + QString(1000, u'N') + u'>';
    // No number up to 2^31 - 1 has more than 10 digits, so each of the three is padded to the full
    // 1000. That gives 136 + 3000 = 3136 bytes per item.
    QTest::newRow("width 1000") << PhotoFeedPatterns{wide, wide, wide}
                                << Q_INT64_C(158) + Q_INT64_C(3136) * 2147483647;
}

// Only the size is computed at the largest count; nothing is built. The total needs 64-bit
// arithmetic: 158 + 173 × 2147483647 + 3 × 20,363,725,369 = 432,605,847,196.
void TestPhotoFeed::hugeCountSize()
{
    QFETCH(PhotoFeedPatterns, patterns);
    QFETCH(qint64, expected);

    const qint64 size = PhotoFeedSize(std::numeric_limits<qint32>::max(), patterns);
    QCOMPARE(size, expected);
    // Both rows must also exceed the limit on feed size, so a build this large would be refused.
    QVERIFY(size > kMaxPhotoFeedBytes);
}

void TestPhotoFeed::refusesOversizedFeed()
{
    // 200,000 items of three 2000-digit numbers: about 1.2 GB.
    const QString wide = u'<' + QString(2000, u'N') + u'>';
    const PhotoFeedPatterns patterns{wide, wide, wide};
    // The size works out to 158 + 200,000 × (136 + 6000) = 1,227,200,158 bytes.
    QVERIFY(PhotoFeedSize(200000, patterns) > kMaxPhotoFeedBytes);

    int passes = 0;
    const std::optional<QByteArray> feed =
        BuildPhotoFeed(200000, patterns, [&passes] { ++passes; });
    QVERIFY(!feed.has_value());
    // No pass call at all means the build refuses from the predicted size before it expands a
    // single item.
    QCOMPARE(passes, 0);
}

// The expected pass count is one call per item plus one call per padding zero in each expansion.
// Each row adds these up.
void TestPhotoFeed::pendingPassCalls_data()
{
    QTest::addColumn<qint32>("count");
    QTest::addColumn<PhotoFeedPatterns>("patterns");
    QTest::addColumn<int>("expectedPasses");

    const PhotoFeedPatterns wide4{u"<NNNN>"_s, u"<NNNN>"_s, u"<NNNN>"_s};
    // 1 .. 9 get two zeros, 10 .. 12 one.
    QTest::newRow("width 3 in one pattern")
        << 12 << PhotoFeedPatterns{u"<NNN>"_s, u"<N>"_s, u"none"_s} << 12 + 9 * 2 + 3 * 1;
    // Ten items. Numbers 1 to 9 get three zeros in each of the three patterns, and 10 gets two in
    // each.
    QTest::newRow("width 4 in all three") << 10 << wide4 << 10 + 9 * 3 * 3 + 1 * 3 * 2;
    // Zeros count once per expansion, not once per placeholder.
    QTest::newRow("two placeholders") << 3 << PhotoFeedPatterns{u"<NN>/<NN>"_s, {}, {}} << 3 + 3;
    QTest::newRow("no zeros") << 2 << kStartPatterns << 2;
    QTest::newRow("no placeholders") << 5 << PhotoFeedPatterns{u"a"_s, u"b"_s, u"c"_s} << 5;
    // With no items there is nothing to expand, so the callback is never called.
    QTest::newRow("no items") << 0 << wide4 << 0;
}

void TestPhotoFeed::pendingPassCalls()
{
    QFETCH(qint32, count);
    QFETCH(PhotoFeedPatterns, patterns);
    QFETCH(int, expectedPasses);

    int passes = 0;
    const QByteArray feed = BuildPhotoFeed(count, patterns, [&passes] { ++passes; }).value();
    QCOMPARE(passes, expectedPasses);
    // Handing in a pass callback must not change the bytes the build writes.
    QCOMPARE(feed, BuildPhotoFeed(count, patterns).value());
}

// Surrounding whitespace, a single plus sign and leading zeros are accepted. Zero, negatives,
// separators, fractions, exponents, non-ASCII digits and values above 2^31 - 1 yield no count.
void TestPhotoFeed::parsePhotoCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("count"); // 0: no count

    QTest::newRow("one") << u"1"_s << 1;
    QTest::newRow("spaces and plus") << u"  +36 \t"_s << 36;
    QTest::newRow("leading zeros") << u"007"_s << 7;
    QTest::newRow("largest") << u"2147483647"_s << 2147483647;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("spaces only") << u"   "_s << 0;
    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("negative") << u"-3"_s << 0;
    QTest::newRow("thousands separator") << u"1,000"_s << 0;
    QTest::newRow("trailing letters") << u"12abc"_s << 0;
    QTest::newRow("exponent") << u"1e3"_s << 0;
    QTest::newRow("fraction") << u"2.5"_s << 0;
    QTest::newRow("space inside") << u"1 000"_s << 0;
    QTest::newRow("two signs") << u"+-1"_s << 0;
    QTest::newRow("beyond 32 bits") << u"2147483648"_s << 0;
    QTest::newRow("far beyond 64 bits") << u"99999999999999999999999"_s << 0;
    QTest::newRow("other digits") << u"\u0664\u0662"_s << 0;
}

void TestPhotoFeed::parsePhotoCount()
{
    QFETCH(QString, text);
    QFETCH(qint32, count);
    // value_or(0) turns "no count" into the column's 0.
    QCOMPARE(ParsePhotoCount(text).value_or(0), count);
}

// Tab, CR, LF, non-ASCII text and a valid surrogate pair are allowed. Other control characters
// including NUL, a lone surrogate and U+FFFE are reported together with the field that holds them.
void TestPhotoFeed::findInvalidFeedCharacter_data()
{
    QTest::addColumn<PhotoFeedPatterns>("patterns");
    QTest::addColumn<int>("field"); // -1: none
    QTest::addColumn<uint>("character");

    const QString fine = u"Pages/<N>.html"_s;
    QTest::newRow("start patterns") << PhotoFeedPatterns{fine, fine, fine} << -1 << 0u;
    QTest::newRow("tab, line ends, non-ASCII, pair")
        << PhotoFeedPatterns{u"a\tb\r\nc\u00e9\U0001F600<N>"_s, fine, fine} << -1 << 0u;
    QTest::newRow("control character in the link")
        << PhotoFeedPatterns{u"a\u0001<N>"_s, fine, fine} << int(PatternField::Link) << 0x1u;
    QTest::newRow("nul in the picture")
        << PhotoFeedPatterns{fine, u"<N>"_s + QChar(0), fine} << int(PatternField::Picture) << 0x0u;
    QTest::newRow("lone surrogate in the thumbnail")
        << PhotoFeedPatterns{fine, fine, u"<N>"_s + QChar(0xD800)} << int(PatternField::Thumbnail)
        << 0xD800u;
    QTest::newRow("U+FFFE") << PhotoFeedPatterns{fine, u"\uFFFE"_s, fine}
                            << int(PatternField::Picture) << 0xFFFEu;
    // The link and the picture both hold a bad character, and only the link's is reported.
    QTest::newRow("first field first")
        << PhotoFeedPatterns{u"\u001F"_s, u"\u0002"_s, fine} << int(PatternField::Link) << 0x1Fu;
}

void TestPhotoFeed::findInvalidFeedCharacter()
{
    QFETCH(PhotoFeedPatterns, patterns);
    QFETCH(int, field);
    QFETCH(uint, character);

    const std::optional<InvalidFeedCharacter> found = FindInvalidFeedCharacter(patterns);
    // A field of -1 in the row means no result is expected; any other value requires one.
    QCOMPARE(found.has_value(), field >= 0);
    if (found) {
        QCOMPARE(int(found->field), field);
        QCOMPARE(uint(found->character), character);
    }
}

void TestPhotoFeed::saveLeavesAFeedMadeWhileItWaits_data()
{
    QTest::addColumn<bool>("feedBefore"); // a feed stood there at the first look

    QTest::newRow("none at the first look, one made meanwhile") << false;
    QTest::newRow("one at the first look, saved over meanwhile") << true;
}

void TestPhotoFeed::saveLeavesAFeedMadeWhileItWaits()
{
    QFETCH(bool, feedBefore);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photos.rss");
    if (feedBefore)
        QVERIFY(WriteFileBytes(path, "the old feed"));
    // Another copy of the application works in the folder, and saves a feed there before it is
    // done: while this save waits for the folder.
    int other = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    // The first call writes the other copy's feed and closes the descriptor, which drops the lock.
    // Setting other to -1 makes any later call do nothing.
    const auto pass = [&] {
        if (other < 0)
            return;
        QVERIFY(WriteFileBytes(path, "another copy's feed"));
        ::close(other);
        other = -1;
    };

    // The save starts while the folder is locked, so the feed written during the wait appears
    // after the save's first look at the path.
    const lumivu::Outcome saved = lumivu::SavePhotoFeed(path, "the new feed", pass);

    // Whether or not a feed stood there at the first look, a file written during the wait must
    // make the save report ChangedMeanwhile and leave that file's bytes as they were.
    QCOMPARE(saved.kind, lumivu::OutcomeKind::ChangedMeanwhile);
    QCOMPARE(ReadFileBytes(path), QByteArray("another copy's feed"));
}

// The tests run without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPhotoFeed)
#include "tst_photo_feed.moc"
