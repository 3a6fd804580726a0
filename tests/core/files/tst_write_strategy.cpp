/*
 * Checks that ChooseWriteStrategy maps each set of WriteFacts to the expected strategy, as a
 * data-driven QTest. choose_data builds one row per case: a WriteFacts with a few fields changed
 * from their defaults, plus the strategy it should yield. choose then runs the chooser on each
 * row. When a comparison fails, QTest prints both strategies through toString.
 */
#include "core/files/write_strategy.h"

#include <QTest>

using namespace lumivu;

namespace lumivu
{

// Names the strategies in failure messages.
char *toString(WriteStrategy strategy)
{
    // QTest frees the returned string with delete[], so each name is copied with qstrdup rather
    // than returned as a literal.
    switch (strategy) {
    case WriteStrategy::NewFile:
        return qstrdup("NewFile");
    case WriteStrategy::Exchange:
        return qstrdup("Exchange");
    case WriteStrategy::MoveAside:
        return qstrdup("MoveAside");
    case WriteStrategy::InPlace:
        return qstrdup("InPlace");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer.
    return qstrdup("?");
}

} // namespace lumivu

class TestWriteStrategy : public QObject
{
    Q_OBJECT
private slots:
    void choose_data()
    {
        QTest::addColumn<WriteFacts>("facts");
        QTest::addColumn<WriteStrategy>("expected");

        // Every fact against every strategy but a new file.
        constexpr WriteFacts kNothingAllowed{.hasOtherNames = true,
                                             .ownerCanBeGiven = false,
                                             .rightsCanBeCopied = false,
                                             .nameCanBeReplaced = false,
                                             .oldFileCanBeBackup = false,
                                             .canExchange = false,
                                             .canMoveAside = false};
        // kNothingAllowed leaves exists at its default. This copy clears it, so the row below
        // shows that a missing file gives NewFile whatever else is denied.
        WriteFacts missingNothingAllowed = kNothingAllowed;
        missingNothingAllowed.exists = false;

        QTest::newRow("no file") << WriteFacts{.exists = false} << WriteStrategy::NewFile;
        QTest::newRow("no file, nothing else allowed")
            << missingNothingAllowed << WriteStrategy::NewFile;

        // From here the file keeps its default exists. Most rows change one or two facts, so a
        // failure points at the fact that changed the choice.
        QTest::newRow("everything allowed: exchange") << WriteFacts{} << WriteStrategy::Exchange;
        QTest::newRow("exchange without move aside")
            << WriteFacts{.canMoveAside = false} << WriteStrategy::Exchange;
        QTest::newRow("no exchange: move aside")
            << WriteFacts{.canExchange = false} << WriteStrategy::MoveAside;
        QTest::newRow("neither exchange nor move aside")
            << WriteFacts{.canExchange = false, .canMoveAside = false} << WriteStrategy::InPlace;

        QTest::newRow("other names") << WriteFacts{.hasOtherNames = true} << WriteStrategy::InPlace;
        QTest::newRow("owner cannot be given")
            << WriteFacts{.ownerCanBeGiven = false} << WriteStrategy::InPlace;
        QTest::newRow("rights cannot be copied")
            << WriteFacts{.rightsCanBeCopied = false} << WriteStrategy::InPlace;
        QTest::newRow("mount point")
            << WriteFacts{.nameCanBeReplaced = false} << WriteStrategy::InPlace;
        QTest::newRow("backup folder on another file system")
            << WriteFacts{.oldFileCanBeBackup = false} << WriteStrategy::InPlace;
        // A fact that keeps the file itself wins over a move aside that would be possible.
        QTest::newRow("other names, move aside possible")
            << WriteFacts{.hasOtherNames = true, .canExchange = false} << WriteStrategy::InPlace;
        QTest::newRow("file exists, nothing allowed") << kNothingAllowed << WriteStrategy::InPlace;
    }
    void choose()
    {
        QFETCH(WriteFacts, facts);
        QFETCH(WriteStrategy, expected);
        // On a mismatch, QCOMPARE names both strategies through toString above.
        QCOMPARE(ChooseWriteStrategy(facts), expected);
    }
};

QTEST_GUILESS_MAIN(TestWriteStrategy)
#include "tst_write_strategy.moc"
