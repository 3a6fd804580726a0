/*
 * Checks the main window Window1 as the user first sees it: each control's name, class, parent,
 * position, visible text and font; the order the controls are created in; the fixed size and
 * title-bar buttons; the starting state of the field, the list and the buttons; that
 * instance::Window1() hands back one shared window; and that the menu bar belongs to the
 * application and outlives the window.
 */
#include "framework/edit_field.h"
#include "framework/group_box.h"
#include "framework/listbox.h"
#include "framework/push_button.h"
#include "framework/static_text.h"
#include "main_window/window1.h"
#include "support/app_test_main.h"

#include <QLineEdit>
#include <QMenuBar>

using namespace framework;

class TestWindow1 : public QObject
{
    Q_OBJECT
private slots:
    // Every open window is deleted before each test, so changes made by earlier tests do not carry
    // over, such as the resize to 800 by 700 or the deletion of the window in
    // menuBarIsTheApplicationsOwn.
    void init() { qDeleteAll(Window::openWindows()); }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry"); // in the window's coordinates
        QTest::addColumn<QString>("text");
        // Each row is tagged by the control's name, and its text is read as UTF-8.
        const auto row = [](const char *name, const char *cls, const char *parent, QRect r,
                            const char *text) {
            QTest::addRow("%s", name) << name << cls << parent << r << QString::fromUtf8(text);
        };
        // Geometry is measured from the content widget, not from the parent group box. StaticText1
        // at (34, 39) therefore lies inside GroupBox1, whose box starts at (20, 14).
        row("GroupBox1", "GroupBox", "content", {20, 14, 465, 164}, "Step 1: Create photos.rss");
        row("StaticText1", "StaticText", "GroupBox1", {34, 39, 133, 20}, "Number of Photos:");
        row("EditField1", "EditField", "GroupBox1", {179, 39, 80, 22}, "");
        row("EditField2", "EditField", "GroupBox1", {179, 64, 290, 22}, "Pages/<N>.html");
        row("StaticText2", "StaticText", "GroupBox1", {34, 64, 133, 20}, "Link to Picture Pages:");
        row("StaticText3", "StaticText", "GroupBox1", {34, 89, 133, 20}, "Link to Pictures:");
        row("EditField3", "EditField", "GroupBox1", {179, 89, 290, 22}, "Images/<N>.jpg");
        row("StaticText4", "StaticText", "GroupBox1", {34, 114, 133, 20}, "Link to Thumbnails:");
        row("EditField4", "EditField", "GroupBox1", {179, 114, 290, 22}, "Thumbnails/<N>.jpg");
        row("PushButton1", "PushButton", "GroupBox1", {389, 148, 80, 20}, "Go");
        row("GroupBox2", "GroupBox", "content", {20, 190, 465, 215},
            "Step 2: Add RSS auto discovery to your index pages");
        // For the list, the expected text is the heading of its first column.
        row("MainList1", "Listbox", "GroupBox2", {34, 212, 435, 150}, "0 Files");
        row("PushButton2", "PushButton", "GroupBox2", {389, 374, 80, 20}, "Go");
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        Window1 *window = instance::Window1();
        QWidget *control = window->ControlByName(name);
        QCOMPARE(control->objectName(), name);
        QCOMPARE(QString::fromLatin1(AsControl(control)->className()), className);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        // Mapping the control's (0, 0) into the content widget gives its top-left corner in window
        // coordinates even when the control is nested in a group box; the control's own size is
        // then added.
        QCOMPARE(QRect(control->mapTo(window->content(), QPoint(0, 0)), control->size()), geometry);
        QVERIFY(control->isVisible());
        QString shown;
        // Each class shows its text through a different getter, so the first qobject_cast that
        // succeeds picks the one to read.
        if (auto *box = qobject_cast<GroupBox *>(control))
            shown = box->title();
        else if (auto *label = qobject_cast<StaticText *>(control))
            shown = label->Text();
        else if (auto *field = qobject_cast<EditField *>(control))
            shown = field->Text();
        else if (auto *button = qobject_cast<PushButton *>(control))
            shown = button->text();
        else if (auto *list = qobject_cast<Listbox *>(control))
            shown = list->Heading(0);
        QCOMPARE(shown, text);
        // "SmallSystem" for the list, "System" everywhere else.
        const bool small = name == "MainList1";
        // The list must be drawn smaller than the application font, and every other control must
        // not be.
        QCOMPARE(control->font().pointSizeF() < QApplication::font().pointSizeF(), small);
    }

    void creationOrder()
    {
        // The order is creation order, not screen order: each group box comes before its children,
        // and EditField2 comes before StaticText2 even though the label sits to the left of it.
        QCOMPARE(instance::Window1()->controlNames(),
                 (QStringList{"GroupBox1", "StaticText1", "EditField1", "EditField2", "StaticText2",
                              "StaticText3", "EditField3", "StaticText4", "EditField4",
                              "PushButton1", "GroupBox2", "MainList1", "PushButton2"}));
    }

    void windowIsFixedAt505By425()
    {
        Window1 *window = instance::Window1();
        QCOMPARE(window->windowTitle(), QString("Lumivu Enabler"));
        QCOMPARE(window->content()->size(), QSize(505, 425));
        // Equal minimum and maximum sizes pin the window so it cannot be resized.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Asking for a larger size must leave the content area at 505 by 425.
        window->resize(800, 700);
        QCOMPARE(window->content()->size(), QSize(505, 425));
    }

    void startState()
    {
        Window1 *window = instance::Window1();
        auto *fields = window->ControlAs<EditField>("EditField1");
        QVERIFY(!fields->isMultiline());
        auto *list = window->ControlAs<Listbox>("MainList1");
        QCOMPARE(list->ListCount(), 0);
        QCOMPARE(list->ListIndex(), -1);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->dragDropMode(), QAbstractItemView::InternalMove);
        QVERIFY(!list->isHeaderHidden());
        // Both push buttons are expected to be default buttons at the same time.
        QVERIFY(window->ControlAs<PushButton>("PushButton1")->isDefaultButton());
        QVERIFY(window->ControlAs<PushButton>("PushButton2")->isDefaultButton());
    }

    void singleInstance()
    {
        Window1 *window = instance::Window1();
        QCOMPARE(instance::Window1(), window);
        // A count of one open window after two calls shows that the second call did not create
        // another window.
        QCOMPARE(Window::openWindows().size(), 1);
    }

    void menuBarIsTheApplicationsOwn()
    {
        Window1 *window = instance::Window1();
        QCOMPARE(window->menuBarItem(), instance::App()->MenuBar());
        QMenuBar *view = window->menuBar();
        QCOMPARE(view->actions().size(), 3);
        // The window's bar shows the application's menus, with the File menu's action first.
        QCOMPARE(view->actions().at(0), instance::MenuBar1()->Child("FileMenu")->action());
        // Closing the window leaves the bar and its actions alive.
        QPointer<QAction> quit =
            instance::MenuBar1()->Child("FileMenu")->Child("FileQuit")->action();
        // The QPointer would become null if deleting the window had destroyed the Quit action.
        delete window;
        QVERIFY(!quit.isNull());
    }
};

// The macro provides main() for this test class.
LUMIVU_APP_TEST_MAIN(TestWindow1)
#include "tst_window1.moc"
