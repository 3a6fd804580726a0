/*
 * Widget tests for Listbox. One test clicks a row and checks the arguments the CellClick handler
 * receives. The other sorts file names under two default locales and expects the same order from
 * both. Both tests fill the list through AddRow and read it back through ListIndex, Cell and
 * ListCount.
 */
#include "framework/listbox.h"

#include <QTest>

using framework::Listbox;

class TestListbox : public QObject
{
    Q_OBJECT
private slots:
    void cellClickNamesTheClickedCell()
    {
        Listbox list;
        list.resize(200, 200);
        for (const char *name : {"a", "b", "c"})
            list.AddRow(QString::fromLatin1(name));
        list.show();
        QList<QList<int>> clicks;
        // x and y come out relative to the row's top-left corner: the click lands 5 right and 3
        // down from that corner and is recorded as 5, 3.
        list.InstallEventHandler("CellClick", "( Int32, Int32, Int32, Int32 ) as Boolean",
                                 std::function<bool(QWidget *, int, int, int, int)>(
                                     [&](QWidget *, int row, int column, int x, int y) {
                                         clicks.append({row, column, x, y});
                                         return false;
                                     }));
        const QRect row = list.visualItemRect(list.topLevelItem(2));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(5, 3));
        QCOMPARE(clicks, (QList<QList<int>>{{2, 0, 5, 3}}));
        QCOMPARE(list.ListIndex(), 2); // the list's own handling went on
    }

    void sortOrdersNumbersByValueWhateverTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("German") << "de_DE";
    }
    void sortOrdersNumbersByValueWhateverTheLocale()
    {
        QFETCH(QString, locale);
        const QLocale saved;
        // The default locale is restored before any assertion, because a failed QCOMPARE returns
        // early and would otherwise leave German as the default for the rows that follow.
        QLocale::setDefault(QLocale(locale));
        Listbox list;
        for (const char *name : {"index10.html", "Index2.html", "index1.html", "b.html", "B.html"})
            list.AddRow(QString::fromLatin1(name));
        list.SetHeadingIndex(0);
        list.SetColumnSortDirection(0, 1);
        list.Sort();
        QLocale::setDefault(saved);
        QStringList names;
        for (int row = 0; row < list.ListCount(); ++row)
            names << list.Cell(row, 0);
        // Digit runs compare by value, so index10 comes after Index2, and letter case does not
        // separate index from Index. b.html and B.html come out in the order they were added.
        QCOMPARE(names,
                 (QStringList{"b.html", "B.html", "index1.html", "Index2.html", "index10.html"}));
    }
};

QTEST_MAIN(TestListbox)
#include "tst_listbox.moc"
