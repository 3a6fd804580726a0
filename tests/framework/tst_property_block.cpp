#include "framework/property_block.h"
#include "main_window/window1_design.h"

#include <QTest>

using namespace framework;

Q_DECLARE_METATYPE(framework::PropertyRecord)

namespace
{
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

const PropertySchema &schemaOf(const char *controlClass)
{
    const QByteArray name(controlClass);
    if (name == "GroupBox")
        return GroupBoxSchema();
    if (name == "StaticText")
        return StaticTextSchema();
    if (name == "EditField")
        return EditFieldSchema();
    if (name == "PushButton")
        return PushButtonSchema();
    return ListboxSchema();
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
        QTest::newRow("Boolean 1") << Bool("Visible", true) << QByteArray("Visible ") + bytes({1});
        QTest::newRow("Boolean 0")
            << Bool("Resizeable", false) << QByteArray("Resizeable ") + bytes({0});
        QTest::newRow("Int32 505")
            << Int32("Width", 505) << QByteArray("Width ") + bytes({0, 0, 1, 0xF9});
        QTest::newRow("Int32 -1") << Int32("HeadingIndex", -1)
                                  << QByteArray("HeadingIndex ") + bytes({0xFF, 0xFF, 0xFF, 0xFF});
        QTest::newRow("Int32 smallest") << Int32("Index", std::numeric_limits<qint32>::min())
                                        << QByteArray("Index ") + bytes({0x80, 0, 0, 0});
        QTest::newRow("colour") << Color("BackColor", 0xEDF3FE)
                                << QByteArray("BackColor ") + bytes({0xED, 0xF3, 0xFE});
        QTest::newRow("empty text")
            << Text("BalloonHelp", "") << QByteArray("BalloonHelp ") + bytes({0, 0, 0, 0});
        QTest::newRow("text") << Text("Title", "Lumivu Enabler")
                              << QByteArray("Title ") + bytes({0, 0, 0, 14}) + "Lumivu Enabler";
        QTest::newRow("list InitialValue, 9 bytes")
            << Text("InitialValue", "0 Files\t ")
            << QByteArray("InitialValue ") + bytes({0, 0, 0, 9}) + "0 Files\t ";
        QTest::newRow("UTF-8 text")
            << Text("Caption", QString::fromUtf8("Schritt \xc3\xbc"))
            << QByteArray("Caption ") + bytes({0, 0, 0, 10}) + "Schritt \xc3\xbc";
    }
    void recordBytes()
    {
        QFETCH(PropertyRecord, record);
        QFETCH(QByteArray, expected);
        QCOMPARE(EncodePropertyBlock({record}), expected);
    }

    void mainWindowBlockHas22RecordsInOrder()
    {
        const PropertyBlock block =
            DecodePropertyBlock(window1_design::WindowBlock(), WindowSchema());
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
        QCOMPARE(block[1], Int32("Width", 505));
        QCOMPARE(block[2], Int32("Height", 425));
        QCOMPARE(block[10], Color("BackColor", 0xFFFFFF));
        QCOMPARE(block[11], Text("Title", "Lumivu Enabler"));
        QCOMPARE(block[16], Bool("Resizeable", false));
        QCOMPARE(block[21], Int32("MacProcID", 0));
        QVERIFY(
            window1_design::WindowBlock().endsWith(QByteArray("MacProcID ") + bytes({0, 0, 0, 0})));
    }

    void decodeEncodeIsIdentity()
    {
        const QByteArray window = window1_design::WindowBlock();
        QCOMPARE(EncodePropertyBlock(DecodePropertyBlock(window, WindowSchema())), window);
        for (const auto &control : window1_design::Controls()) {
            const PropertyBlock block =
                DecodePropertyBlock(control.block, schemaOf(control.controlClass));
            QCOMPARE(EncodePropertyBlock(block), control.block);
            QCOMPARE(block.first(), Text("Name", QString::fromLatin1(control.name)));
        }
    }

    void listInitialValueRecord()
    {
        const auto &controls = window1_design::Controls();
        const auto list = std::find_if(controls.begin(), controls.end(), [](const auto &c) {
            return qstrcmp(c.name, "MainList1") == 0;
        });
        QVERIFY(list != controls.end());
        QVERIFY(list->block.contains(QByteArray("InitialValue ") + bytes({0, 0, 0, 9}) +
                                     "0 Files\t HeadingIndex "));
    }

    void malformedBlocks_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("message");
        const QByteArray width = QByteArray("Width ") + bytes({0, 0, 1, 0xF9});
        QTest::newRow("truncated Int32") << width.left(width.size() - 1) << "truncated Int32";
        QTest::newRow("no space") << QByteArray("Width") << "no space after";
        QTest::newRow("no name") << QByteArray(" ") + bytes({1}) << "property name was expected";
        QTest::newRow("unknown property")
            << QByteArray("Colour ") + bytes({1, 2, 3}) << "has no property 'Colour'";
        QTest::newRow("Boolean not 0 or 1") << QByteArray("Visible ") + bytes({2}) << "not 0 or 1";
        QTest::newRow("Boolean missing") << QByteArray("Visible ") << "truncated Boolean";
        QTest::newRow("text longer than the block")
            << QByteArray("Title ") + bytes({0, 0, 0, 20}) + "short"
            << "truncated text";
        QTest::newRow("huge text length")
            << QByteArray("Title ") + bytes({0xFF, 0xFF, 0xFF, 0xFF}) << "truncated text";
        QTest::newRow("invalid UTF-8")
            << QByteArray("Title ") + bytes({0, 0, 0, 2, 0xC3, 0x28}) << "not valid UTF-8";
        QTest::newRow("truncated colour")
            << QByteArray("BackColor ") + bytes({1, 2}) << "truncated colour";
        QTest::newRow("garbage after a record") << width + "\x01\x02"
                                                << "property name was expected";
    }
    void malformedBlocks()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, message);
        try {
            DecodePropertyBlock(block, WindowSchema());
            QFAIL("no error for a malformed block");
        } catch (const PropertyBlockError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestPropertyBlock)
#include "tst_property_block.moc"
