/*
 * Tests for the property-block encoding used to declare windows and controls. Each record is a
 * property name, a space, and a value whose bytes depend on its type. The tests pin the bytes of
 * single records, decode and re-encode every design block, and check that malformed input throws
 * PropertyBlockError with a telling message. They also pin every design block by size and SHA-256,
 * and check that declarations refuse properties their class lacks and that a block follows its
 * class's order. AddPinnedBlocks turns the pinned lists into rows for the byte-pinning test.
 */
#include "core/help_text.h"
#include "framework/property_block.h"
#include "framework/push_button.h"
#include "framework/static_text.h"
#include "framework/window.h"
#include "info_windows/about_window_design.h"
#include "info_windows/help_window.h"
#include "main_window/window1_design.h"

#include <QCryptographicHash>
#include <QTest>

using namespace framework;

Q_DECLARE_METATYPE(framework::PropertyRecord)
Q_DECLARE_METATYPE(framework::PropertyBlock)

namespace
{
// Each value is cut to one byte by char(), so table bytes such as 0xF9 can be written as plain
// numbers.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// One window's blocks as its declaration stood when they were pinned: the window's own first, then
// each control's in creation order, each by its size and SHA-256.
struct PinnedBlock {
    // Control name, or empty for the window's own block.
    const char *control;
    // Expected byte count, taken after any help text has been blanked.
    int size;
    // Lowercase hex digest, compared with the toHex output of QCryptographicHash.
    const char *sha256;
};

// Adds one row for the window's own block, then one row per index up to the longer of the pinned
// list and the control list. An added or missing control therefore yields a failing row instead of
// being skipped. A missing pinned entry gives an empty name, size 0 and an empty hash; a missing
// control gives an empty name and an empty block. The window row never carries taken text.
void AddPinnedBlocks(const char *window, const QByteArray &windowBlock,
                     const QList<ControlDeclaration> &controls,
                     std::initializer_list<PinnedBlock> pinned, const QString &takenText = {})
{
    const QList<PinnedBlock> expected(pinned);
    QTest::addRow("%s", window) << QString() << QString() << windowBlock << expected[0].size
                                << QByteArray(expected[0].sha256) << QString();
    // Index i is used as is in the pinned list but as i - 1 in the control list, because pinned
    // entry 0 is the window itself. For example, 14 pinned entries and 13 controls give rows 1 to
    // 13.
    for (qsizetype i = 1; i < qMax(expected.size(), controls.size() + 1); ++i) {
        const PinnedBlock want = expected.value(i, {"", 0, ""});
        const ControlDeclaration have = controls.value(i - 1, {"", nullptr, nullptr, {}});
        QTest::addRow("%s %s", window, want.control)
            << QString::fromLatin1(want.control) << QString::fromLatin1(have.name) << have.block
            << want.size << QByteArray(want.sha256) << takenText;
    }
}
} // namespace

class TestPropertyBlock : public QObject
{
    Q_OBJECT
private slots:
    void recordBytes_data()
    {
        QTest::addColumn<PropertyRecord>("record");
        QTest::addColumn<QByteArray>("expected");
        // The pinned layouts: a Boolean is one byte, 0 or 1. An Int32 is four big-endian bytes in
        // two's complement, so 505 is 00 00 01 F9 and -1 is four FF bytes. A colour is the three
        // low bytes of its value, high byte first. Text is a four-byte big-endian length followed
        // by that many bytes.
        QTest::newRow("Boolean 1")
            << PropertyRecord(prop::Visible, true) << QByteArray("Visible ") + Bytes({1});
        QTest::newRow("Boolean 0")
            << PropertyRecord(prop::Resizeable, false) << QByteArray("Resizeable ") + Bytes({0});
        QTest::newRow("Int32 505")
            << PropertyRecord(prop::Width, 505) << QByteArray("Width ") + Bytes({0, 0, 1, 0xF9});
        QTest::newRow("Int32 -1") << PropertyRecord(prop::HeadingIndex, -1)
                                  << QByteArray("HeadingIndex ") + Bytes({0xFF, 0xFF, 0xFF, 0xFF});
        QTest::newRow("Int32 smallest")
            << PropertyRecord(prop::Index, std::numeric_limits<qint32>::min())
            << QByteArray("Index ") + Bytes({0x80, 0, 0, 0});
        QTest::newRow("colour") << PropertyRecord(prop::BackColor, Colour{0xEDF3FE})
                                << QByteArray("BackColor ") + Bytes({0xED, 0xF3, 0xFE});
        QTest::newRow("empty text") << PropertyRecord(prop::BalloonHelp, "")
                                    << QByteArray("BalloonHelp ") + Bytes({0, 0, 0, 0});
        QTest::newRow("text") << PropertyRecord(prop::Title, "Lumivu Enabler")
                              << QByteArray("Title ") + Bytes({0, 0, 0, 14}) + "Lumivu Enabler";
        QTest::newRow("list InitialValue, 9 bytes")
            << PropertyRecord(prop::InitialValue, "0 Files\t ")
            << QByteArray("InitialValue ") + Bytes({0, 0, 0, 9}) + "0 Files\t ";
        // The length counts UTF-8 bytes, not characters: Schritt ü has 9 characters, but ü takes
        // two bytes, giving 10.
        QTest::newRow("UTF-8 text")
            << PropertyRecord(prop::Caption, QString::fromUtf8("Schritt \xc3\xbc"))
            << QByteArray("Caption ") + Bytes({0, 0, 0, 10}) + "Schritt \xc3\xbc";
    }
    void recordBytes()
    {
        QFETCH(PropertyRecord, record);
        QFETCH(QByteArray, expected);
        QCOMPARE(EncodePropertyBlock({record}), expected);
    }

    // The endsWith check pins the raw bytes as well as the decoded list: MacProcID with value 0
    // must close the block, so nothing may follow the last record.
    void mainWindowBlockHas22RecordsInOrder()
    {
        const PropertyBlock block =
            DecodePropertyBlock(window1_design::WindowBlock(), Window::classProperties());
        QStringList names;
        for (const PropertyRecord &record : block)
            names << QString::fromLatin1(record.name);
        const QStringList expected{
            "Placement",   "Width",      "Height",     "MinWidth",       "MinHeight",
            "MaxWidth",    "MaxHeight",  "Frame",      "Composite",      "HasBackColor",
            "BackColor",   "Title",      "Visible",    "FullScreen",     "MenuBarVisible",
            "CloseButton", "Resizeable", "LiveResize", "MaximizeButton", "MinimizeButton",
            "BalloonHelp", "MacProcID"};
        QCOMPARE(names, expected);
        QCOMPARE(block[1], PropertyRecord(prop::Width, 505));
        QCOMPARE(block[2], PropertyRecord(prop::Height, 425));
        QCOMPARE(block[10], PropertyRecord(prop::BackColor, Colour{0xFFFFFF}));
        QCOMPARE(block[11], PropertyRecord(prop::Title, "Lumivu Enabler"));
        QCOMPARE(block[16], PropertyRecord(prop::Resizeable, false));
        QCOMPARE(block[21], PropertyRecord(prop::MacProcID, 0));
        QVERIFY(
            window1_design::WindowBlock().endsWith(QByteArray("MacProcID ") + Bytes({0, 0, 0, 0})));
    }

    // Decoding and then encoding must give back the exact bytes of the window and of each control.
    // Each control's block must also begin with a Name record matching its declared name, which
    // ties each block to its control.
    void decodeEncodeIsIdentity()
    {
        const QByteArray window = window1_design::WindowBlock();
        QCOMPARE(EncodePropertyBlock(DecodePropertyBlock(window, Window::classProperties())),
                 window);
        for (const auto &control : window1_design::Controls()) {
            const PropertyBlock block = DecodePropertyBlock(control.block, *control.controlClass);
            QCOMPARE(EncodePropertyBlock(block), control.block);
            QCOMPARE(block.first(), PropertyRecord(prop::Name, QString::fromLatin1(control.name)));
        }
    }

    void listInitialValueRecord()
    {
        const auto &controls = window1_design::Controls();
        // InitialValue must be followed directly by HeadingIndex, so its length of 9 covers the
        // tab and the trailing space and nothing more.
        const auto list = std::find_if(controls.begin(), controls.end(), [](const auto &c) {
            return qstrcmp(c.name, "MainList1") == 0;
        });
        QVERIFY(list != controls.end());
        QVERIFY(list->block.contains(QByteArray("InitialValue ") + Bytes({0, 0, 0, 9}) +
                                     "0 Files\t HeadingIndex "));
    }

    void malformedBlocks_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("message");
        const QByteArray width = QByteArray("Width ") + Bytes({0, 0, 1, 0xF9});
        // Each row is a block the decoder must refuse. A length of FF FF FF FF must be reported as
        // truncated text, not read. After a complete Width record, the leftover bytes are read as
        // the start of another record and fail as a name.
        QTest::newRow("truncated Int32") << width.left(width.size() - 1) << "truncated Int32";
        QTest::newRow("no space") << QByteArray("Width") << "no space after";
        QTest::newRow("no name") << QByteArray(" ") + Bytes({1}) << "property name was expected";
        QTest::newRow("unknown property")
            << QByteArray("Colour ") + Bytes({1, 2, 3}) << "has no property 'Colour'";
        QTest::newRow("Boolean not 0 or 1") << QByteArray("Visible ") + Bytes({2}) << "not 0 or 1";
        QTest::newRow("Boolean missing") << QByteArray("Visible ") << "truncated Boolean";
        QTest::newRow("text longer than the block")
            << QByteArray("Title ") + Bytes({0, 0, 0, 20}) + "short"
            << "truncated text";
        QTest::newRow("huge text length")
            << QByteArray("Title ") + Bytes({0xFF, 0xFF, 0xFF, 0xFF}) << "truncated text";
        QTest::newRow("invalid UTF-8")
            << QByteArray("Title ") + Bytes({0, 0, 0, 2, 0xC3, 0x28}) << "not valid UTF-8";
        QTest::newRow("truncated colour")
            << QByteArray("BackColor ") + Bytes({1, 2}) << "truncated colour";
        QTest::newRow("garbage after a record") << width + "\x01\x02"
                                                << "property name was expected";
    }
    void malformedBlocks()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, message);
        try {
            DecodePropertyBlock(block, Window::classProperties());
            QFAIL("no error for a malformed block");
        } catch (const PropertyBlockError &error) {
            // Only part of each message is fixed, since the check is for containment. what() is
            // passed as the failure text, so a wrong message shows up in the test log.
            QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
        }
    }

    // Every block of every window, byte for byte as it was. The help text is the core's: it is
    // checked in its record and taken out before the rest is compared.
    void designBlocksKeepTheirBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("declaredName");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("sha256");
        QTest::addColumn<QString>("takenText");
        AddPinnedBlocks(
            "Window1", window1_design::WindowBlock(), window1_design::Controls(),
            {{"", 297, "661b6ab6bff28a23c7752ab17fd434e13824ae32a33dfb9366101e51edf83907"},
             {"GroupBox1", 297, "de0b826f60581eb1071e35b6f3dab90ae2f81245afc2b53cc7c8489d1d1d3c25"},
             {"StaticText1", 364,
              "dd605994b530b284371e900fa82f19002eee535a1f54e538b73445aa61d72752"},
             {"EditField1", 495,
              "4d641c7bd3bb05bcaf83599c01c53bd57b04693cec960c5820920cf3cb76b48d"},
             {"EditField2", 509,
              "812b59e4fc4f58a7f3f0cd158e722adf6d817fb2d067a67a4650a6cb01d60d79"},
             {"StaticText2", 369,
              "5cc94b6585ad1fac201c96b83a9993c293461b4eca3157d393789f4f359aa3fa"},
             {"StaticText3", 364,
              "64f4cdd32f4248746b2a11dd0886f60510b4da271e1942a524ac7efd2440b155"},
             {"EditField3", 509,
              "b309cff7635fa14d3a9a40147dd2844ecef73b059585a78dbe53473cd23ad37b"},
             {"StaticText4", 366,
              "db4b76df9375449fdf84dbe1008bf34d07c9101b0fd2a4c4af4eb1a8db9f0326"},
             {"EditField4", 513,
              "92179eb36f22948d57b870eb0c924657c6c1d8ca90384236f9aad4962a16c935"},
             {"PushButton1", 302,
              "ddebd1dd1bab3a2456c4bd0aed7941886a7f1e975dea71dc3f96e79549f19e93"},
             {"GroupBox2", 322, "af650c4a4402e0cc6d8f4c099ef5c7104c2b5f294aa261648f150cd0fdd34690"},
             {"MainList1", 667, "10941437aa5d901786c66fe945963bcd162cd2fc4b3be7d61041c98d0025a010"},
             {"PushButton2", 302,
              "4b251fb3ab76f5e86dd6835ee746b38f2b99c4a8ef380613a8af820e880020d7"}});
        AddPinnedBlocks(
            "AboutWindow", about_window_design::WindowBlock(), about_window_design::Controls(),
            {{"", 283, "b722e34db1560f443720163357c3718b5da99a47cf35c989705169fc8b66b32f"},
             {"AppIconCanvas", 263,
              "9952aafd28c387945b3dc7dee23e3119bed0f0d23f8a6fee72d24c569ca4596d"},
             {"StatAppName", 346,
              "33498db5a89150e4db7674f4ab7d94c423e1b784ad033ca7e16867452f91c0a8"},
             {"StatAppVersion", 352,
              "10fa10da4dde40ef689787320ca73bb6aad4ce7e71eadb09cda39c92060dd411"},
             {"EditAppCredits", 540,
              "5e22a7f1b5879fe9c0bdb3d7c49f262c25357c7a56e6dc65800bfa3f8f8117cf"},
             {"StatAppCopyright", 356,
              "6bdb1581e81bb61d66bef0d6ffbf14b2d308bb16e9c94ca6f9c5d7844255a13e"},
             {"TarvexIconCanvas", 266,
              "1635b3a0701afef38e63937145730a773d2ded81e393660ddd14fa82663c96a1"}});
        // Only the help window passes takenText, and only its control rows receive it.
        AddPinnedBlocks(
            "winHelp", help_window_design::WindowBlock(), help_window_design::Controls(),
            {{"", 287, "e24598591527c315acd60f470864b7db1e8e424fff480f58fcc4ace1a0df479c"},
             {"EditField1", 486,
              "fe3be5d5fa7b827d42c2557995b1ba36cfb85cab407bb4f4959c7e2eb8030cc9"}},
            lumivu::HelpText());
    }
    // The declared name is compared first, so an added, removed or reordered control fails by name
    // before its bytes are checked. The help text's record is swapped for an empty Text record,
    // which keeps the name and a zero length. The pinned size is then the block minus only the
    // help text's bytes.
    void designBlocksKeepTheirBytes()
    {
        QFETCH(QString, name);
        QFETCH(QString, declaredName);
        QFETCH(QByteArray, block);
        QFETCH(int, size);
        QFETCH(QByteArray, sha256);
        QFETCH(QString, takenText);
        QCOMPARE(declaredName, name);
        if (!takenText.isEmpty()) {
            const QByteArray record = EncodePropertyBlock({{prop::Text, takenText}});
            // Exactly one match is required: zero means the text or its record no longer appears
            // in the block as encoded, and two would make replace blank both.
            QCOMPARE(block.count(record), 1);
            block.replace(record, EncodePropertyBlock({{prop::Text, QString()}}));
        }
        QCOMPARE(block.size(), size);
        QCOMPARE(QCryptographicHash::hash(block, QCryptographicHash::Sha256).toHex(), sha256);
    }

    // A declaration names only properties of its class, each once.
    void declarationsRefuseWhatTheirClassDoesNotHave_data()
    {
        QTest::addColumn<PropertyBlock>("settings");
        QTest::addColumn<QString>("message");
        // Declare checks the settings against the StaticText class, and the message is compared
        // whole. Left already comes from the place argument, so also giving Left in the settings
        // counts as giving it twice.
        QTest::newRow("a push button's property on a label")
            << PropertyBlock{{prop::Text, "a"}, {prop::Caption, "Go"}}
            << "StaticText has no property 'Caption'";
        QTest::newRow("a window's property on a label")
            << PropertyBlock{{prop::Title, "Help"}} << "StaticText has no property 'Title'";
        QTest::newRow("given twice")
            << PropertyBlock{{prop::Text, "a"}, {prop::TextSize, 10}, {prop::Text, "b"}}
            << "StaticText property 'Text' is given twice";
        QTest::newRow("the place's own")
            << PropertyBlock{{prop::Left, 4}} << "StaticText property 'Left' is given twice";
    }
    void declarationsRefuseWhatTheirClassDoesNotHave()
    {
        QFETCH(PropertyBlock, settings);
        QFETCH(QString, message);
        try {
            Declare<StaticText>({"Label", 0, 0, 10, 10, 0}, settings);
            QFAIL("the declaration was accepted");
        } catch (const PropertyBlockError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    // Whatever order a declaration gives its values in, the block keeps its class's order.
    void blockStandsInStoredOrder()
    {
        // Only InitialParent, Cancel and Caption are given. The block still holds all 25 records,
        // with the rest filled from class defaults; for example, Default is false and TextFont is
        // System.
        const PropertyBlock block = PushButton::classProperties().block(
            {{prop::InitialParent, "Box"}, {prop::Cancel, true}, {prop::Caption, "Go"}});
        QStringList names;
        for (const PropertyRecord &record : block)
            names << QString::fromLatin1(record.name);
        QCOMPARE(names, (QStringList{"Name",         "Index",      "Left",           "Top",
                                     "Width",        "Height",     "LockLeft",       "LockTop",
                                     "LockRight",    "LockBottom", "TabPanelIndex",  "TabIndex",
                                     "Caption",      "Default",    "Cancel",         "Enabled",
                                     "Visible",      "HelpTag",    "AutoDeactivate", "TextFont",
                                     "TextSize",     "Bold",       "Italic",         "Underline",
                                     "InitialParent"}));
        QCOMPARE(block[12], PropertyRecord(prop::Caption, "Go"));
        QCOMPARE(block[13], PropertyRecord(prop::Default, false));
        QCOMPARE(block[14], PropertyRecord(prop::Cancel, true));
        QCOMPARE(block[19], PropertyRecord(prop::TextFont, "System"));
        QCOMPARE(block[24], PropertyRecord(prop::InitialParent, "Box"));
    }
};

QTEST_GUILESS_MAIN(TestPropertyBlock)
#include "tst_property_block.moc"
