/*
 * Checks the Help menu's two commands in the running application. Before
 * `_ApplicationAddMenuHandlers` runs, each item is disabled and has no handler. Afterwards,
 * choosing an item opens its info window. `init` deletes every window, so each test starts with
 * none open. `commands` is data-driven over item and window class: it triggers the menu action,
 * then calls the bound handler twice to show that repeated commands reuse the one window.
 */
#include "app/help_menu.h"
#include "framework/edit_field.h"
#include "framework/menu_item.h"
#include "info_windows/about_window.h"
#include "info_windows/help_window.h"
#include "support/app_test_main.h"

#include <QAction>

using namespace framework;

namespace
{

// Walks from the first menu bar to the Help menu, then to the named child. It is used only with
// the two item names listed in `initTestCase`.
MenuItem *HelpItem(const QString &name)
{
    return instance::MenuBar1()->Child("HelpMenu")->Child(name);
}

} // namespace

class TestHelpMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        instance::App()->EnableMenuItems();
        // These checks must run before handlers are added: `EnableMenuItems` alone leaves both
        // items disabled because neither has a handler yet.
        for (const char *name : {"HelpAboutLumivuEnabler", "HelpHelp"}) {
            QVERIFY(!instance::App()->menuHandler(name));
            QVERIFY(!HelpItem(name)->action()->isEnabled());
        }
        // From here on every test expects the two items enabled and bound.
        _ApplicationAddMenuHandlers();
    }

    // With no windows left, `GetImplicitWindow` can find only a window the test opened, and
    // `openWindows().size()` of 1 counts just that one.
    void init() { qDeleteAll(Window::openWindows()); }

    void commands_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("About") << "HelpAboutLumivuEnabler" << AboutWindow::kClassName;
        QTest::newRow("Help") << "HelpHelp" << winHelp::kClassName;
    }
    void commands()
    {
        QFETCH(QString, item);
        QFETCH(QString, windowClass);
        // `GetImplicitWindow` takes a C string, so `className` keeps the Latin-1 bytes alive for
        // each `constData()` call below.
        const QByteArray className = windowClass.toLatin1();
        QVERIFY(HelpItem(item)->action()->isEnabled());

        // Chosen from the menu, the item shows its window.
        HelpItem(item)->action()->trigger();
        Window *window = Window::GetImplicitWindow(className.constData());
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());

        // The bound handler reports the command as handled, every time, and keeps one window.
        const std::function<bool()> handler = instance::App()->menuHandler(item);
        QVERIFY(handler);
        QCOMPARE(handler(), true);
        QCOMPARE(handler(), true);
        QCOMPARE(Window::GetImplicitWindow(className.constData()), window);
        QCOMPARE(Window::openWindows().size(), 1);
    }

    void aboutCommandShowsTheCredits()
    {
        HelpItem("HelpAboutLumivuEnabler")->action()->trigger();
        auto *box = static_cast<AboutWindow *>(Window::GetImplicitWindow(AboutWindow::kClassName));
        QVERIFY(box != nullptr);
        QVERIFY(box->ControlByName("EditAppCredits")->isVisible());
        QVERIFY(box->ControlAs<EditField>("EditAppCredits")->Text().startsWith("Author:"));
        QCOMPARE(box->content()->height(), 366);
    }
};

LUMIVU_APP_TEST_MAIN(TestHelpMenu)
#include "tst_help_menu.moc"
