/*
 * Drives the Edit, File and Help menus that Window1 shows, through a recording desktop installed
 * in init. editItems triggers each Edit item in four ways (the Alt+E mnemonic, F10 followed by the
 * Right arrow, the mouse, and the item's shortcut). Each run sets EditField1's text, typing,
 * selection, read-only flag and clipboard first, then checks the item's enabled state and the
 * resulting text, selection and clipboard. Other tests check that the Edit items are disabled once
 * the focus moves to the list. They also check that separators are drawn like plain Qt separators,
 * both in the bar's menu and in the list's context menu caught through the desktop's popUpAnswer
 * hook. Finally, they check that each Window1 accessor returns the MenuItem behind the matching
 * action the bar shows.
 */
#include "framework/edit_field.h"
#include "framework/listbox.h"
#include "framework/menu_item.h"
#include "main_window/window1.h"
#include "support/app_test_main.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

using namespace framework;

namespace
{

// How editItems reaches a menu item: by its mnemonic after Alt+E, by F10 and arrow keys, by mouse
// clicks, or by its keyboard shortcut.
enum class Way { Mnemonic, F10, Mouse, Shortcut };

QMenuBar *MenuBarView(Window1 *window)
{
    return window->menuBar();
}

// The menu of the bar shown in `window` whose title is `title`.
QMenu *ShownMenu(Window1 *window, const QString &title)
{
    // Matches on the displayed title including its '&', for example "&Edit". It returns nullptr
    // when no bar entry has that title, so callers verify the result.
    for (QAction *action : MenuBarView(window)->actions()) {
        if (action->menu() != nullptr && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// The pixels of the separator `action` as `menu` draws it.
QImage SeparatorPixels(QMenu *menu, QAction *action)
{
    // adjustSize lays out the current entries before grabbing. The grabbed image is in device
    // pixels, so the logical action rectangle is scaled by the ratio: at ratio 2, a rectangle at
    // (0, 30) of size 100 by 8 becomes (0, 60) of size 200 by 16.
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect rect = menu->actionGeometry(action);
    return image.copy(QRect(rect.topLeft() * ratio, rect.size() * ratio));
}

// Checks that every separator of `menu` looks exactly like a plain Qt separator in a menu of
// the same entries: a line and nothing beside it.
void CompareSeparatorsWithPlainOnes(QMenu *menu)
{
    // The twin copies each entry's text, shortcut and enabled state so the two menus get the same
    // width and layout. Its separators are kept in order, so the found-th separator of `menu` is
    // paired with the found-th one in the twin.
    QMenu twin;
    QList<QAction *> twinSeparators;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            twinSeparators << twin.addSeparator();
            continue;
        }
        QAction *copy = twin.addAction(action->text());
        copy->setShortcut(action->shortcut());
        copy->setEnabled(action->isEnabled());
    }
    int found = 0;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            continue;
        // A separator must have no text even though its MenuItem keeps "-" as its caption.
        QVERIFY(action->text().isEmpty());
        QCOMPARE(menu->actionGeometry(action).height(),
                 twin.actionGeometry(twinSeparators[found]).height());
        QCOMPARE(SeparatorPixels(menu, action), SeparatorPixels(&twin, twinSeparators[found]));
        ++found;
    }
    // A QVERIFY or QCOMPARE that fails above returns only from this helper, which leaves `found`
    // short; callers check for the failure themselves.
    QCOMPARE(found, twinSeparators.size());
}

} // namespace

class TestWindow1Menus : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The recording desktop is kept so that separatorsShowOnlyALine can set its popUpAnswer
        // hook.
        m_desktop = &InstallRecordingDesktop();
        qDeleteAll(Window::openWindows());
        m_window = instance::Window1();
        m_window->activateWindow();
        // Key clicks are sent to the window's handle, so the window must be active before any test
        // types.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // Each row starts from an empty clipboard, so nothing left by the previous row can match
        // clipboardAfter by accident.
        QApplication::clipboard()->clear();
    }

    void editItems_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed"); // typed at the end before the selection is made
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<QString>("clipboardAfter");
        struct Row {
            const char *name, *item, *text, *typed;
            int start, length;
            bool readOnly;
            const char *clipboard;
            bool enabled;
            const char *textAfter, *selectedAfter, *clipboardAfter;
        };
        // Each row sets up EditField1 and gives the expected result. In "cut", start 1 and length
        // 3 select "234" of "12345", so cutting leaves "15" and puts "234" on the clipboard. In
        // "paste over a selection", "99" replaces "234" and gives "1995". In "undo typing", "3" is
        // typed after "12" and undoing returns the text to "12".
        const Row rows[] = {
            {"undo typing", "EditUndo", "12", "3", 0, 0, false, "", true, "12", "", ""},
            {"undo, nothing to undo", "EditUndo", "12", "", 0, 0, false, "", false, "12", "", ""},
            {"cut", "EditCut", "12345", "", 1, 3, false, "x", true, "15", "", "234"},
            {"cut, no selection", "EditCut", "12345", "", 0, 0, false, "x", false, "12345", "",
             "x"},
            {"cut, read-only", "EditCut", "12345", "", 1, 3, true, "x", false, "12345", "234", "x"},
            {"copy", "EditCopy", "12345", "", 1, 3, false, "x", true, "12345", "234", "234"},
            {"copy, read-only", "EditCopy", "12345", "", 1, 3, true, "x", true, "12345", "234",
             "234"},
            {"copy, no selection", "EditCopy", "12345", "", 0, 0, false, "x", false, "12345", "",
             "x"},
            {"paste over a selection", "EditPaste", "12345", "", 1, 3, false, "99", true, "1995",
             "", "99"},
            {"paste, empty clipboard", "EditPaste", "12345", "", 1, 3, false, "", false, "12345",
             "234", ""},
            {"paste, read-only", "EditPaste", "12345", "", 1, 3, true, "99", false, "12345", "234",
             "99"},
            {"delete", "EditClear", "12345", "", 1, 3, false, "x", true, "15", "", "x"},
            {"delete, no selection", "EditClear", "12345", "", 0, 0, false, "x", false, "12345", "",
             "x"},
            {"select all", "EditSelectAll", "12345", "", 1, 3, false, "", true, "12345", "12345",
             ""},
            {"select all, all selected", "EditSelectAll", "12345", "", 0, 5, false, "", false,
             "12345", "12345", ""},
            {"select all, empty field", "EditSelectAll", "", "", 0, 0, false, "", false, "", "",
             ""},
        };
        const struct {
            Way way;
            const char *name;
        } ways[] = {{Way::Mnemonic, "Alt+E menu"},
                    {Way::F10, "F10 menu"},
                    {Way::Mouse, "mouse menu"},
                    {Way::Shortcut, "shortcut"}};
        for (const auto &way : ways) {
            for (const Row &row : rows) {
                // Delete has no shortcut.
                if (way.way == Way::Shortcut && QByteArray(row.item) == "EditClear")
                    continue;
                // Tags read like "shortcut: cut"; 4 ways times 16 rows, minus the skipped Delete
                // shortcut, gives 63 runs.
                QTest::addRow("%s: %s", way.name, row.name)
                    << way.way << row.item << row.text << row.typed << row.start << row.length
                    << row.readOnly << row.clipboard << row.enabled << row.textAfter
                    << row.selectedAfter << row.clipboardAfter;
            }
        }
    }
    void editItems()
    {
        QFETCH(Way, way);
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(bool, readOnly);
        QFETCH(QString, clipboard);
        QFETCH(bool, enabled);
        QFETCH(QString, textAfter);
        QFETCH(QString, selectedAfter);
        QFETCH(QString, clipboardAfter);

        // Keys go to the window handle so they pass through the application's focus and shortcut
        // handling, as real typing would.
        QWindow *keys = m_window->windowHandle();
        QLineEdit *field = m_window->ControlAs<EditField>("EditField1")->lineEdit();
        field->setText(text);
        m_window->ControlAs<EditField>("EditField1")->SetFocus();
        QVERIFY(field->hasFocus());
        // setText clears QLineEdit's undo history, so the "undo typing" row types real key clicks
        // to leave something to undo. end(false) puts the cursor at the end without selecting
        // anything.
        if (!typed.isEmpty()) {
            field->end(false);
            for (QChar c : typed)
                QTest::keyClick(keys, c.toLatin1());
            QCOMPARE(field->text(), text + typed);
        }
        // A length of 0 means no selection, so any selection left over is removed.
        if (selectionLength > 0)
            field->setSelection(selectionStart, selectionLength);
        else
            field->deselect();
        // Read-only is set only after typing, because keys typed into a read-only field would not
        // change its text.
        field->setReadOnly(readOnly);
        // An empty clipboard column means the clipboard is cleared, not set to an empty string.
        if (clipboard.isEmpty())
            QApplication::clipboard()->clear();
        else
            QApplication::clipboard()->setText(clipboard);

        MenuItem *menuItem = instance::MenuBar1()->Child("EditMenu")->Child(item);
        QAction *action = menuItem->action();
        QMenu *editMenu = ShownMenu(m_window, "&Edit");
        QVERIFY(editMenu != nullptr);
        switch (way) {
        case Way::Mnemonic:
        case Way::F10:
        case Way::Mouse: {
            if (way == Way::Mnemonic) {
                QTest::keyClick(keys, Qt::Key_E, Qt::AltModifier);
            } else if (way == Way::F10) {
                // The first menu, then the next one to the right.
                QTest::keyClick(keys, Qt::Key_F10);
                // F10 opens the first menu, File; the Right arrow then moves to Edit, which is
                // checked just below.
                QTRY_COMPARE(QApplication::activePopupWidget(), ShownMenu(m_window, "&File"));
                QTest::keyClick(keys, Qt::Key_Right);
            } else {
                QMenuBar *bar = MenuBarView(m_window);
                QTest::mouseClick(bar, Qt::LeftButton, {},
                                  bar->actionGeometry(editMenu->menuAction()).center());
            }
            QTRY_COMPARE(QApplication::activePopupWidget(), editMenu);
            // The enabled state is checked while the Edit menu is open, before the item is
            // triggered.
            QCOMPARE(action->isEnabled(), enabled);
            if (way != Way::Mouse) {
                // The item is chosen by the character after the first '&' in its caption, sent in
                // lower case, as a user would type it.
                const QChar mnemonic = menuItem->Text().at(menuItem->Text().indexOf('&') + 1);
                QTest::keyClick(keys, mnemonic.toLower().toLatin1());
            } else {
                QTest::mouseClick(editMenu, Qt::LeftButton, {},
                                  editMenu->actionGeometry(action).center());
            }
            // A disabled item leaves the menu open; it is closed the way it was opened.
            if (QApplication::activePopupWidget() != nullptr) {
                if (way != Way::Mouse) {
                    // Two Escapes are needed: the first closes the menu, and the second leaves the
                    // bar's keyboard mode. A menu opened by mouse is closed by clicking its title
                    // again.
                    QTest::keyClick(keys, Qt::Key_Escape); // back to the bar's keyboard mode
                    QTest::keyClick(keys, Qt::Key_Escape); // out of it
                } else {
                    QMenuBar *bar = MenuBarView(m_window);
                    QTest::mouseClick(bar, Qt::LeftButton, {},
                                      bar->actionGeometry(editMenu->menuAction()).center());
                }
            }
            // Every way that opens a menu must end with no popup left open.
            QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
            break;
        }
        case Way::Shortcut:
            // A disabled action's shortcut is still sent; the rows expect it to leave the text,
            // selection and clipboard unchanged.
            QCOMPARE(action->isEnabled(), enabled);
            QTest::keySequence(keys, action->shortcut());
            break;
        }
        QTRY_VERIFY(field->hasFocus()); // the field gets the focus back from the menu
        QCOMPARE(field->text(), textAfter);
        QCOMPARE(field->selectedText(), selectedAfter);
        QCOMPARE(QApplication::clipboard()->text(), clipboardAfter);
        // The read-only flag set for this row is cleared again.
        field->setReadOnly(false);
    }

    void editItemsAreOffWhenTheFocusLeftTheFields()
    {
        QLineEdit *field = m_window->ControlAs<EditField>("EditField1")->lineEdit();
        field->setText("12345");
        field->selectAll();
        QApplication::clipboard()->setText("99");
        m_window->ControlAs<EditField>("EditField1")->SetFocus();
        // The focus moves from the field to the list. A full selection and "99" on the clipboard
        // would otherwise make every Edit item usable, so only the focus can explain their being
        // disabled.
        m_window->ControlAs<Listbox>("MainList1")->setFocus();
        QTest::keyClick(m_window->windowHandle(), Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), ShownMenu(m_window, "&Edit"));
        MenuItem *edit = instance::MenuBar1()->Child("EditMenu");
        for (int i = 0; i < edit->Count(); ++i) {
            // Separators are skipped because they are never enabled items. The failure message
            // names the item that stayed enabled.
            if (!edit->Item(i)->isSeparator())
                QVERIFY2(!edit->Item(i)->action()->isEnabled(), qPrintable(edit->Item(i)->Name()));
        }
        // Two Escapes close the menu and then leave the bar's keyboard mode, as in editItems.
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }

    void separatorsShowOnlyALine()
    {
        MenuItem *edit = instance::MenuBar1()->Child("EditMenu");
        // Both untitled entries keep "-" as their stored caption while their actions are
        // separators.
        for (const char *name : {"UntitledMenu1", "UntitledMenu0"}) {
            QCOMPARE(edit->Child(name)->Text(), QString("-")); // the stored caption stays
            QVERIFY(edit->Child(name)->action()->isSeparator());
        }
        CompareSeparatorsWithPlainOnes(ShownMenu(m_window, "&Edit"));
        // The helper's checks only return from the helper itself, so a failure has to be caught
        // here before going on.
        if (QTest::currentTestFailed())
            return;

        bool shown = false;
        // The lambda is given the menu that the desktop is asked to pop up. It checks that menu's
        // separators, records that it ran, and returns nullptr so that no item is chosen.
        m_desktop->popUpAnswer = [&](QMenu *menu) -> QAction * {
            shown = true;
            CompareSeparatorsWithPlainOnes(menu);
            return nullptr;
        };
        Listbox *list = m_window->ControlAs<Listbox>("MainList1");
        const QPoint at(5, 5);
        // A mouse context-menu event at (5, 5) of the list's viewport is built, with its global
        // position mapped from that point, and sent directly.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        // The hook is cleared before returning because the lambda holds a reference to the local
        // `shown`.
        m_desktop->popUpAnswer = nullptr;
        QVERIFY(shown);
    }

    void menuItemAccessors_data()
    {
        // Rows give where each item appears: Edit runs from EditUndo at 0 through UntitledMenu1 at
        // 1 and EditCut at 2 to EditSelectAll at 7. In Help, HelpHelp is at 0 and
        // HelpAboutLumivuEnabler at 1.
        QTest::addColumn<int>("menu");  // index in the bar as the window shows it
        QTest::addColumn<int>("place"); // -1: the menu's title, else the index in the menu
        QTest::addColumn<QString>("className");
        const auto row = [](const char *name, int menu, int place, const char *cls) {
            QTest::addRow("%s", name) << menu << place << QString(cls);
        };
        row("HelpMenu", 2, -1, "MenuItem");
        row("HelpAboutLumivuEnabler", 2, 1, "AppleMenuItem");
        row("HelpHelp", 2, 0, "MenuItem");
        row("EditMenu", 1, -1, "MenuItem");
        row("EditSelectAll", 1, 7, "MenuItem");
        row("UntitledMenu0", 1, 6, "MenuItem");
        row("EditClear", 1, 5, "MenuItem");
        row("EditPaste", 1, 4, "MenuItem");
        row("EditCopy", 1, 3, "MenuItem");
        row("EditCut", 1, 2, "MenuItem");
        row("UntitledMenu1", 1, 1, "MenuItem");
        row("EditUndo", 1, 0, "MenuItem");
        row("FileMenu", 0, -1, "MenuItem");
        row("FileQuit", 0, 0, "QuitMenuItem");
    }
    void menuItemAccessors()
    {
        QFETCH(int, menu);
        QFETCH(int, place);
        QFETCH(QString, className);
        // Each member-function accessor is wrapped as a std::function taking a const Window1
        // pointer, and is looked up by the row's data tag.
        const QHash<QString, std::function<MenuItem *(const Window1 *)>> accessors{
            {"HelpMenu", &Window1::HelpMenu},
            {"HelpAboutLumivuEnabler", &Window1::HelpAboutLumivuEnabler},
            {"HelpHelp", &Window1::HelpHelp},
            {"EditMenu", &Window1::EditMenu},
            {"EditSelectAll", &Window1::EditSelectAll},
            {"UntitledMenu0", &Window1::UntitledMenu0},
            {"EditClear", &Window1::EditClear},
            {"EditPaste", &Window1::EditPaste},
            {"EditCopy", &Window1::EditCopy},
            {"EditCut", &Window1::EditCut},
            {"UntitledMenu1", &Window1::UntitledMenu1},
            {"EditUndo", &Window1::EditUndo},
            {"FileMenu", &Window1::FileMenu},
            {"FileQuit", &Window1::FileQuit}};
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // QList::value returns nullptr for an index out of range, so a missing menu or entry fails
        // the QVERIFY instead of crashing.
        QAction *title = MenuBarView(m_window)->actions().value(menu);
        QVERIFY(title != nullptr && title->menu() != nullptr);
        QAction *shown = place < 0 ? title : title->menu()->actions().value(place);
        QVERIFY(shown != nullptr);
        MenuItem *item = accessors.value(name)(m_window);
        QVERIFY(item != nullptr);
        // fromAction maps the action the bar shows back to its MenuItem; the accessor must return
        // that same object.
        QCOMPARE(item, MenuItem::fromAction(shown));
        QCOMPARE(item->Name(), name);
        QCOMPARE(QString::fromLatin1(item->className()), className);
        // The two accessors must also return their subclasses at compile time, not plain MenuItem
        // pointers.
        static_assert(
            std::is_same_v<decltype(m_window->HelpAboutLumivuEnabler()), AppleMenuItem *>);
        static_assert(std::is_same_v<decltype(m_window->FileQuit()), QuitMenuItem *>);
    }

    void accessorsCoverEveryItemOfTheBar()
    {
        QSet<MenuItem *> viaAccessors{m_window->HelpMenu(),      m_window->HelpAboutLumivuEnabler(),
                                      m_window->HelpHelp(),      m_window->EditMenu(),
                                      m_window->EditSelectAll(), m_window->UntitledMenu0(),
                                      m_window->EditClear(),     m_window->EditPaste(),
                                      m_window->EditCopy(),      m_window->EditCut(),
                                      m_window->UntitledMenu1(), m_window->EditUndo(),
                                      m_window->FileMenu(),      m_window->FileQuit()};
        QSet<MenuItem *> shown;
        // Collects the MenuItem behind every title of the bar and every entry of its menu.
        for (QAction *title : MenuBarView(m_window)->actions()) {
            shown << MenuItem::fromAction(title);
            for (QAction *action : title->menu()->actions())
                shown << MenuItem::fromAction(action);
        }
        // Fourteen distinct items are 3 menu titles plus 11 entries (1 in File, 8 in Edit, 2 in
        // Help). Equal sets mean every shown item has an accessor and every accessor returns a
        // shown item.
        QCOMPARE(shown.size(), 14);
        QCOMPARE(viaAccessors, shown);
    }

private:
    // Set in init and used only to hook the context menu.
    RecordingDesktop *m_desktop = nullptr;
    Window1 *m_window = nullptr;
};

// The macro provides main() for this test class.
LUMIVU_APP_TEST_MAIN(TestWindow1Menus)
#include "tst_window1_menus.moc"
