/*
 * Data-driven Qt tests for three text and number helpers: Val reads the number at the start of a
 * string, CvtReal64ToSInt32 turns a double into a 32-bit integer, and NthField picks one delimited
 * field. Each _data slot builds a table of named rows. Its paired slot fetches each row's columns
 * and compares the helper's result with the expected value, so a failure names the row that broke.
 */
#include "core/string_functions.h"

#include <QTest>

#include <limits>

using namespace lumivu;

class TestStringFunctions : public QObject
{
    Q_OBJECT
private slots:
    void val_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // The rows pin how the number is read: leading spaces and one sign are skipped, digits and
        // a point are read up to the first other character, and a string with no digits gives 0.
        // "1e3" gives 1, so an exponent is not read.
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("whole") << "36" << 36.0;
        QTest::newRow("leading spaces") << "  12" << 12.0;
        QTest::newRow("sign") << "-3" << -3.0;
        QTest::newRow("plus") << "+7" << 7.0;
        QTest::newRow("fraction") << "2.75" << 2.75;
        QTest::newRow("trailing text") << "12 photos" << 12.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("sign only") << "-" << 0.0;
        QTest::newRow("point only") << "." << 0.0;
        QTest::newRow("no exponent") << "1e3" << 1.0;
        QTest::newRow("leading fraction") << ".5" << 0.5;
        // Eleven digits are beyond the 32-bit range, so this row fails if Val passes its result
        // through a 32-bit integer.
        QTest::newRow("huge") << "99999999999" << 99999999999.0;
    }
    void val()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(Val(text), expected);
    }

    void toInt32_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint32>("expected");
        // The rows pin the conversion: fractions are cut toward zero (2.99 gives 2, -2.99 gives
        // -2), values outside the qint32 range clamp to its nearer end, infinity gives the maximum
        // and NaN gives 0.
        constexpr qint32 kMax = std::numeric_limits<qint32>::max();
        constexpr qint32 kMin = std::numeric_limits<qint32>::min();
        QTest::newRow("whole") << 36.0 << 36;
        QTest::newRow("fraction cut") << 2.99 << 2;
        QTest::newRow("negative fraction toward zero") << -2.99 << -2;
        QTest::newRow("max") << double(kMax) << kMax;
        QTest::newRow("beyond max clamps") << 1e12 << kMax;
        QTest::newRow("beyond min clamps") << -1e12 << kMin;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << kMax;
    }
    void toInt32()
    {
        QFETCH(double, value);
        QFETCH(qint32, expected);
        QCOMPARE(CvtReal64ToSInt32(value), expected);
    }

    void nthField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        // Fields are counted from 1. Splitting font size="14" on a quote gives font size=, 14 and
        // an empty third field, so index 2 is 14. An index past the last field, the empty field
        // before a leading delimiter, and index 0 all give an empty string.
        QTest::newRow("first of several") << "font size=\"14\""
                                          << " " << 1 << "font";
        QTest::newRow("no delimiter is its own first") << "b"
                                                       << " " << 1 << "b";
        QTest::newRow("quoted value") << "font size=\"14\""
                                      << "\"" << 2 << "14";
        QTest::newRow("past the last") << "font"
                                       << "\"" << 2 << "";
        QTest::newRow("empty first field") << " b"
                                           << " " << 1 << "";
        QTest::newRow("index zero") << "a b"
                                    << " " << 0 << "";
    }
    void nthField()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(int, index);
        QFETCH(QString, expected);
        QCOMPARE(NthField(text, delimiter, index), expected);
    }
};

QTEST_GUILESS_MAIN(TestStringFunctions)
#include "tst_string_functions.moc"
