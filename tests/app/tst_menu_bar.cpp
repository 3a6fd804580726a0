/*
 * Checks the application's menu bar against its expected layout. structure walks a table with one
 * row per title and item, covering its place, class, caption, stored shortcut, the keys Qt
 * actually binds and whether it is a separator. The other tests check the number and order of
 * menus, that no item anywhere in the tree is named FileCloseWindow, that the bar is a single
 * object shared with the application, and that choosing Quit ends the event loop with exit code 0.
 */
#include "support/app_test_main.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

using framework::MenuItem;

class TestMenuBar : public QObject
{
    Q_OBJECT
private slots:
    void structure_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("shortcutSet");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("keys"); // what Qt binds, in its portable text
        const auto row = [](const char *menu, int place, const char *name, const char *cls,
                            const char *caption, bool set, const char *shortcut, const char *keys) {
            // Each row is named after its item, so a failure report shows which item broke.
            QTest::addRow("%s", name)
                << menu << place << name << cls << caption << set << shortcut << keys;
        };
        row("FileMenu", 0, "FileMenu", "MenuItem", "&File", true, "", "");
        // The stored shortcut uses Cmd, while Qt's portable text shows the binding as Ctrl; for
        // example, Cmd+Q binds Ctrl+Q.
        row("FileMenu", 1, "FileQuit", "QuitMenuItem", "&Quit", true, "Cmd+Q", "Ctrl+Q");
        row("EditMenu", 0, "EditMenu", "MenuItem", "&Edit", true, "", "");
        row("EditMenu", 1, "EditUndo", "MenuItem", "&Undo", true, "Cmd+Z", "Ctrl+Z");
        // Separators have no shortcut at all, not an empty one: a false shortcutSet is what tells
        // them apart from titles, which carry an empty shortcut.
        row("EditMenu", 2, "UntitledMenu1", "MenuItem", "-", false, "", "");
        row("EditMenu", 3, "EditCut", "MenuItem", "Cu&t", true, "Cmd+X", "Ctrl+X");
        row("EditMenu", 4, "EditCopy", "MenuItem", "&Copy", true, "Cmd+C", "Ctrl+C");
        row("EditMenu", 5, "EditPaste", "MenuItem", "&Paste", true, "Cmd+V", "Ctrl+V");
        row("EditMenu", 6, "EditClear", "MenuItem", "&Delete", true, "", "");
        row("EditMenu", 7, "UntitledMenu0", "MenuItem", "-", false, "", "");
        row("EditMenu", 8, "EditSelectAll", "MenuItem", "Select &All", true, "Cmd+A", "Ctrl+A");
        row("HelpMenu", 0, "HelpMenu", "MenuItem", "&Help", true, "", "");
        row("HelpMenu", 1, "HelpHelp", "MenuItem", "&Help...", true, "", "");
        row("HelpMenu", 2, "HelpAboutLumivuEnabler", "AppleMenuItem", "&About Lumivu Enabler...",
            true, "", "");
    }
    void structure()
    {
        QFETCH(QString, menu);
        QFETCH(int, place);
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(bool, shortcutSet);
        QFETCH(QString, shortcut);
        QFETCH(QString, keys);
        MenuItem *title = instance::MenuBar1()->Child(menu);
        QVERIFY(title != nullptr);
        // Place 0 is the menu title itself, and place n is Item(n - 1); for example, EditSelectAll
        // at place 8 is Item(7) of the Edit menu.
        MenuItem *item = place == 0 ? title : title->Item(place - 1);
        QVERIFY(item != nullptr);
        QCOMPARE(item->Name(), name);
        QCOMPARE(QString::fromLatin1(item->className()), className);
        QCOMPARE(item->Text(), caption);
        // Every entry must be auto-enabled, titles and separators included.
        QVERIFY(item->AutoEnable());
        QCOMPARE(item->KeyboardShortcut().has_value(), shortcutSet);
        QCOMPARE(item->KeyboardShortcut().value_or(QString()), shortcut);
        QCOMPARE(item->action()->shortcut().toString(QKeySequence::PortableText), keys);
        // A caption of "-" is exactly what makes an item's action a separator.
        QCOMPARE(item->action()->isSeparator(), caption == "-");
    }

    void menusInOrderWithTheirItemCounts()
    {
        MenuItem *bar = instance::MenuBar1();
        // The counts leave out the title. The Edit menu has eight items, two of them separators,
        // which matches places 1 to 8 in the table.
        QCOMPARE(bar->Count(), 3);
        QCOMPARE(bar->Item(0)->Name(), QString("FileMenu"));
        QCOMPARE(bar->Item(1)->Name(), QString("EditMenu"));
        QCOMPARE(bar->Item(2)->Name(), QString("HelpMenu"));
        QCOMPARE(bar->Item(0)->Count(), 1);
        QCOMPARE(bar->Item(1)->Count(), 8);
        QCOMPARE(bar->Item(2)->Count(), 2);
        // The menus show the items' own actions, in order.
        QCOMPARE(bar->Item(1)->menu()->actions().size(), 8);
        // Index 2 is UntitledMenu1, a separator, so separators too must appear in the menu as the
        // item's own action.
        QCOMPARE(bar->Item(1)->menu()->actions().at(2), bar->Item(1)->Item(2)->action());
    }

    void noItemIsNamedFileCloseWindow()
    {
        // Written as a std::function so the lambda can call itself; it goes depth first through
        // every menu and item.
        std::function<bool(MenuItem *)> has = [&](MenuItem *item) {
            if (item->Name() == "FileCloseWindow")
                return true;
            for (int i = 0; i < item->Count(); ++i)
                if (has(item->Item(i)))
                    return true;
            return false;
        };
        QVERIFY(!has(instance::MenuBar1()));
    }

    void singleInstanceSharedWithTheApplication()
    {
        QCOMPARE(instance::MenuBar1(), instance::MenuBar1());
        // The application's bar and MenuBar1 must be the very same object.
        QCOMPARE(instance::App()->MenuBar(), instance::MenuBar1());
    }

    void quitEndsTheEventLoop()
    {
        MenuItem *quit = instance::MenuBar1()->Child("FileMenu")->Child("FileQuit");
        QTimer::singleShot(0, quit->action(), &QAction::trigger);
        // A fallback: if Quit does nothing, this ends the loop with 7 after two seconds, so the
        // test fails rather than hangs.
        QTimer::singleShot(2000, qApp, [] { QCoreApplication::exit(7); });
        // Quit must end the loop with 0 before the fallback fires.
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

LUMIVU_APP_TEST_MAIN(TestMenuBar)
#include "tst_menu_bar.moc"
