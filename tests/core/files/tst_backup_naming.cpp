/*
 * Checks the mapping between a page name and its numbered backup names.
 * `BackupNaming(page).name(k)` should be the page name, then ".bak", then k in decimal.
 * `numberOf(name)` should give back k only for a name of exactly that form, and nothing for any
 * other name. Each slot reads its rows from the matching `_data` function through `QFETCH`. Every
 * accepted name is also rebuilt with `name()`, and `roundTrip` feeds `name(k)` back through
 * `numberOf` for two pages, one of which already ends in ".bak0".
 */
#include "core/files/backup_naming.h"

#include <QTest>

using namespace lumivu;

// Each test pairs a `_data` slot that adds the columns and rows with a slot of the same name that
// runs once per row.
class TestBackupNaming : public QObject
{
    Q_OBJECT
private slots:
    void name_data()
    {
        // The columns are the page name, the backup number and the exact name expected.
        QTest::addColumn<QString>("page");
        QTest::addColumn<qint64>("k");
        QTest::addColumn<QString>("expected");

        // Number 0 is a valid backup number: it gives ".bak0", not an empty suffix.
        QTest::newRow("first") << "index.html" << qint64(0) << "index.html.bak0";
        QTest::newRow("one digit") << "index.html" << qint64(7) << "index.html.bak7";
        QTest::newRow("no leading zero") << "index.html" << qint64(10) << "index.html.bak10";
        // 4294967296 is 2^32, so this row fails if the number is narrowed to 32 bits anywhere on
        // the way to the text.
        QTest::newRow("beyond 32 bits")
            << "index.html" << qint64(4294967296) << "index.html.bak4294967296";
        // The suffix goes after the whole page name, so dots inside the page name do not move it.
        QTest::newRow("page with dots") << "album.v2.htm" << qint64(3) << "album.v2.htm.bak3";
    }
    void name()
    {
        QFETCH(QString, page);
        QFETCH(qint64, k);
        QFETCH(QString, expected);
        // A fresh `BackupNaming` is built for each row, so no row depends on another.
        QCOMPARE(BackupNaming(page).name(k), expected);
    }

    // Rows with found false still carry a number column, but the slot reads the number only when
    // found is true.
    void numberOf_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("number");

        // This page's backup names.
        QTest::newRow("0") << "index.html"
                           << "index.html.bak0" << true << qint64(0);
        QTest::newRow("7") << "index.html"
                           << "index.html.bak7" << true << qint64(7);
        QTest::newRow("10") << "index.html"
                            << "index.html.bak10" << true << qint64(10);
        // 999999999999999999 has 18 digits and still fits in `qint64`, whose largest value has 19
        // digits.
        QTest::newRow("18 digits")
            << "index.html"
            << "index.html.bak999999999999999999" << true << qint64(999999999999999999);
        // The page itself ends in ".bak0", so only the text after the whole page name counts, and
        // that text here is ".bak3".
        QTest::newRow("page ending in .bak0") << "index.html.bak0"
                                              << "index.html.bak0.bak3" << true << qint64(3);

        // Everything else.
        QTest::newRow("the page itself") << "index.html"
                                         << "index.html" << false << qint64(0);
        QTest::newRow("no number") << "index.html"
                                   << "index.html.bak" << false << qint64(0);
        // A leading zero is refused, so one number has one name: 1 is "bak1" and never "bak01".
        // This is what lets every accepted name pass the `name(*k)` check in `numberOf`.
        QTest::newRow("leading zero") << "index.html"
                                      << "index.html.bak01" << false << qint64(0);
        QTest::newRow("two zeros") << "index.html"
                                   << "index.html.bak00" << false << qint64(0);
        // A sign is refused even though a plain integer parser would accept "-1" or "+1".
        QTest::newRow("minus") << "index.html"
                               << "index.html.bak-1" << false << qint64(0);
        QTest::newRow("plus") << "index.html"
                              << "index.html.bak+1" << false << qint64(0);
        QTest::newRow("space") << "index.html"
                               << "index.html.bak 1" << false << qint64(0);
        QTest::newRow("letter") << "index.html"
                                << "index.html.bakx" << false << qint64(0);
        QTest::newRow("trailing letter") << "index.html"
                                         << "index.html.bak1x" << false << qint64(0);
        // The digits must end the name; nothing may follow them.
        QTest::newRow("further suffix") << "index.html"
                                        << "index.html.bak1.tmp" << false << qint64(0);
        // The rows call these characters other digits and wide digits. Both are outside ASCII, and
        // the expectation is that only ASCII digits count.
        QTest::newRow("other digits")
            << "index.html" << QStringLiteral("index.html.bak\u0661") << false << qint64(0);
        QTest::newRow("wide digits")
            << "index.html" << QStringLiteral("index.html.bak\uff11") << false << qint64(0);
        // 20 digits exceed what `qint64` holds, so the name must be refused rather than wrapped or
        // clamped to some other number.
        QTest::newRow("beyond 64 bits")
            << "index.html"
            << "index.html.bak99999999999999999999" << false << qint64(0);
        // The comparison is case-sensitive, both for the suffix and for the page part.
        QTest::newRow("suffix case") << "index.html"
                                     << "index.html.BAK1" << false << qint64(0);
        QTest::newRow("page case") << "index.html"
                                   << "INDEX.HTML.bak1" << false << qint64(0);
        QTest::newRow("other page") << "index.html"
                                    << "other.html.bak1" << false << qint64(0);
        // The page part must match in full. A name built on a longer or shorter page is not this
        // page's backup, even when one name is a prefix of the other.
        QTest::newRow("longer page") << "index.htm"
                                     << "index.html.bak1" << false << qint64(0);
        QTest::newRow("shorter page") << "index.html"
                                      << "index.htm.bak1" << false << qint64(0);
        QTest::newRow("text before the page") << "index.html"
                                              << "xindex.html.bak1" << false << qint64(0);
        QTest::newRow("hidden") << "index.html"
                                << ".index.html.bak1" << false << qint64(0);
        // After the page name only ".bak" and digits may follow. Here the page is followed by
        // ".bak0.bak1", which is not that form.
        QTest::newRow("backup of a backup") << "index.html"
                                            << "index.html.bak0.bak1" << false << qint64(0);
        // For a page already ending in ".bak0", its own name carries no further suffix and is not
        // one of its backups.
        QTest::newRow("page ending in .bak0, itself") << "index.html.bak0"
                                                      << "index.html.bak0" << false << qint64(0);
    }
    void numberOf()
    {
        QFETCH(QString, page);
        QFETCH(QString, name);
        QFETCH(bool, found);
        QFETCH(qint64, number);

        const BackupNaming naming(page);
        const std::optional<qint64> k = naming.numberOf(name);
        // The test compares `has_value()` first, so `*k` is read only when a number was expected.
        QCOMPARE(k.has_value(), found);
        if (found) {
            QCOMPARE(*k, number);
            // Each accepted name must be rebuilt exactly by `name()`. This is why leading zeros
            // and signs have to be refused.
            QCOMPARE(naming.name(*k), name);
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<qint64>("k");
        // The values cross the digit-count steps (9, 10, 100), 2^31 (2147483648) and 2^32 + 1
        // (4294967297), and end at the 18-digit maximum used above.
        for (const qint64 k : {qint64(0), qint64(1), qint64(9), qint64(10), qint64(100),
                               qint64(2147483648), qint64(4294967297), qint64(999999999999999999)})
            QTest::addRow("%lld", static_cast<long long>(k)) << k;
    }
    void roundTrip()
    {
        QFETCH(qint64, k);
        // Each number is tried against a plain page and against a page that itself looks like a
        // backup name.
        for (const QString &page :
             {QStringLiteral("index.html"), QStringLiteral("index.html.bak0")}) {
            const BackupNaming naming(page);
            const std::optional<qint64> number = naming.numberOf(naming.name(k));
            // If parsing fails, the failure message prints the generated name.
            QVERIFY2(number.has_value(), qPrintable(naming.name(k)));
            QCOMPARE(*number, k);
        }
    }
};

// `QTEST_GUILESS_MAIN` runs the tests under a `QCoreApplication`, so no display is needed.
QTEST_GUILESS_MAIN(TestBackupNaming)
#include "tst_backup_naming.moc"
