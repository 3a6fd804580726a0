/*
 * Drives the main window's page list through its handlers and through simulated keys, clicks,
 * drops and context-menu choices, then checks rows, file tags, selection, heading, messages and
 * cursor changes. Before each test, init deletes every open window, installs a recording desktop
 * that logs messages, cursors and pop-up menus, and makes a fresh temporary folder where the
 * helpers write small HTML pages. The helpers write pages, fill the list through ReadFolderItem
 * (which leaves the heading alone), drop URLs, and answer the context menu by caption through the
 * desktop's popUpAnswer hook. Each data-driven test takes its rows from the _data table of the
 * same name.
 */
#include "framework/drag_item.h"
#include "framework/graphics.h"
#include "framework/listbox.h"
#include "framework/menu_item.h"
#include "main_window/window1.h"
#include "support/app_test_main.h"
#include "support/list_rows.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace framework;

namespace
{

// The exact captions, in order, that the context-menu tests expect the desktop to record for the
// list's menu, including the "-" entry.
const QStringList kMenuCaptions{"Sort List", "-", "Remove selected Item(s)", "Clear List"};
// The message expected when a removal is asked for with no row selected; keys and the menu raise
// the same one.
const QString kNoSelection = QStringLiteral("Please select item(s) first");
// Background expected on even-numbered rows; odd rows keep the plain background (white in
// backgroundPaint, the palette's Base in stripesFollowTheRowNumbers).
constexpr QRgb kStripe = 0xFFEDF3FE;

using Cursors = QList<MouseCursor>;

// How a removal is asked for.
enum class Trigger { DeleteKey, BackspaceKey, ContextMenu };

} // namespace

// Registered so Trigger and MouseCursor can be columns of QTest data tables and values in compared
// QLists.
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(framework::MouseCursor)

class TestPageList : public QObject
{
    Q_OBJECT

    RecordingDesktop *m_desktop = nullptr;
    // Replaced in each init, so the previous test's folder and its pages are removed before the
    // next test writes new ones.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Looked up afresh on each call rather than cached, since init deletes every window before
    // each test.
    Window1 *window() { return instance::Window1(); }
    Listbox *list() { return window()->ControlAs<Listbox>("MainList1"); }

    // A page file in the temporary folder (sub-folders made as needed); its absolute path.
    QString page(const QString &relativePath)
    {
        // mkpath makes the intermediate folders, e.g. "f3/page3.html" gets folder f3 first.
        const QString path = m_dir->filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A page that cannot be written ends the whole run through qFatal, not just the current
        // test.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(path));
        file.write("<html><head></head><body></body></html>\n");
        // Absolute, so it matches the paths the list stores as row tags.
        return QFileInfo(path).absoluteFilePath();
    }
    // Writes each page and turns it into a file URL, keeping the order of relativePaths.
    QList<QUrl> pageUrls(const QStringList &relativePaths)
    {
        QList<QUrl> urls;
        for (const QString &relative : relativePaths)
            urls.append(QUrl::fromLocalFile(page(relative)));
        return urls;
    }

    // Drags `urls` in from outside and drops them on the list, as the platform would; whether
    // the list accepted the drag and the drop.
    DropOutcome drop(const QList<QUrl> &urls) { return DropFiles(list(), urls); }

    // Opens the list's context menu and chooses the item of that caption (none when empty).
    void chooseFromContextMenu(const QString &caption)
    {
        // The hook picks the action the pop-up returns; with an empty caption it returns null, so
        // the menu closes without a choice.
        m_desktop->popUpAnswer = [caption](QMenu *menu) -> QAction * {
            for (QAction *action : menu->actions()) {
                if (!caption.isEmpty() && action->text() == caption)
                    return action;
            }
            return nullptr;
        };
        // The event goes straight to the viewport with both local and global positions, as a
        // right-click would arrive.
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &event);
        // Cleared afterwards so a later menu is not answered with this caption.
        m_desktop->popUpAnswer = nullptr;
    }

    // Fills the list with pages named after `names`, each in its own folder.
    QStringList fill(const QStringList &names)
    {
        QStringList paths;
        for (int i = 0; i < names.size(); ++i) {
            // Each page sits in its own folder f0, f1, ..., so equal names still get distinct
            // paths; e.g. names {"a.html", "b.html"} give f0/a.html and f1/b.html.
            paths.append(page(QStringLiteral("f%1/%2").arg(i).arg(names[i])));
            // Adds rows one at a time through the window's own reader, which appends a row but
            // leaves the heading as it was.
            window()->ReadFolderItem(paths.last());
        }
        return paths;
    }
    // count 3 gives page0.html, page1.html, page2.html; count 0 gives an empty list.
    static QStringList numberedPages(int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(QStringLiteral("page%1.html").arg(i));
        return names;
    }

    // Column texts and the file paths stored as tags, row by row.
    QStringList names() { return RowTexts(list()); }
    QStringList tags() { return RowTags(list()); }
    QStringList selectedNames()
    {
        QStringList texts;
        // Texts of the selected rows, in the order SelectedRows returns them.
        for (int row : SelectedRows(list()))
            texts.append(list()->Cell(row, 0));
        return texts;
    }

    void remove(Trigger trigger)
    {
        // Three ways of asking for the same removal, so removal() can expect identical rows,
        // selection and heading from each.
        switch (trigger) {
        case Trigger::DeleteKey:
            QTest::keyClick(list(), Qt::Key_Delete);
            break;
        case Trigger::BackspaceKey:
            QTest::keyClick(list(), Qt::Key_Backspace);
            break;
        case Trigger::ContextMenu:
            chooseFromContextMenu(QStringLiteral("Remove selected Item(s)"));
            break;
        }
    }

    // The colour the list shows in the middle of a row's right end.
    QRgb rowBackground(const QImage &image, int row)
    {
        // Sampled two pixels in from the row's right edge at its vertical centre, away from the
        // text that starts at the left.
        const QRect rect = list()->visualItemRect(list()->topLevelItem(row));
        return image.pixel(rect.right() - 2, rect.center().y());
    }

private slots:
    void init()
    {
        // Deleting every open window gives each test a list with no rows and the heading "0
        // Files".
        qDeleteAll(Window::openWindows());
        // The recording desktop logs messages, cursor changes and pop-up menus so tests can check
        // them and answer menus.
        m_desktop = &InstallRecordingDesktop();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Singular only for exactly one row: 1 gives "1 File", while 0, 2 and 11 give "Files".
    void headingCountsTheRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("heading");
        QTest::newRow("none") << 0 << "0 Files";
        QTest::newRow("one") << 1 << "1 File";
        QTest::newRow("two") << 2 << "2 Files";
        QTest::newRow("eleven") << 11 << "11 Files";
    }
    void headingCountsTheRows()
    {
        QFETCH(int, rows);
        QFETCH(QString, heading);
        QCOMPARE(list()->Heading(0), QString("0 Files")); // as the window opens
        QStringList paths;
        for (const QString &name : numberedPages(rows))
            paths.append(page(name));
        // A value no count would produce, so the final comparison proves the drop rewrote the
        // heading.
        list()->SetHeading(0, "stale");
        // A drop rewrites the heading even when it adds nothing.
        DragItem items(paths);
        // Called directly with a DragItem, past any drag-enter check, so even zero paths reach the
        // handler.
        window()->MainList1_DropObject(list(), &items, int(Qt::CopyAction));
        QCOMPARE(list()->ListCount(), rows);
        QCOMPARE(list()->Heading(0), heading);
    }

    void dropRefusesNamesThatAreNotUtf8()
    {
        // A valid page dropped together with the bad one must still be added.
        const QList<QUrl> good = pageUrls({"index.html"});
        // "caf\xE9.html" in Latin-1: a name that exists on disk but is no UTF-8 text.
        const QByteArray rawName = QFile::encodeName(m_dir->path()) + "/caf\xE9.html";
        {
            // Created with POSIX open on the raw bytes, so the name on disk is exactly rawName.
            const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        // Percent-encodes every byte but "/", so the URL carries the raw bytes of the name.
        const QUrl bad = QUrl::fromEncoded("file://" + rawName.toPercentEncoding("/"));
        QVERIFY(bad.isLocalFile());

        // The bad URL comes first, showing that it does not stop the good one after it.
        const DropOutcome outcome = drop({bad, good[0]});

        QVERIFY(outcome.enterAccepted && outcome.dropAccepted);
        QCOMPARE(names(), QStringList{"index.html"});
        // One message counts the refused files; its details list their local paths.
        QCOMPARE(m_desktop->messages,
                 QStringList{"1 file was not added: Lumivu Enabler handles only file names that "
                             "are valid UTF-8 text. Please rename it and drop it again."});
        QCOMPARE(m_desktop->messageDetails, QStringList{bad.toLocalFile()});

        // Such a file alone is still answered.
        m_desktop->messages.clear();
        // A drop of only refused names is still accepted and answered with one message, not
        // refused silently.
        QVERIFY(drop({bad}).dropAccepted);
        QCOMPARE(names(), QStringList{"index.html"});
        QCOMPARE(m_desktop->messages.size(), 1);
    }

    void dropAppendsPagesInOrder()
    {
        const QList<QUrl> urls = pageUrls({"one/index.html", "two/index.html", "a/notes.htm"});
        const DropOutcome first = drop(urls);
        QVERIFY(first.enterAccepted);
        QVERIFY(first.dropAccepted);
        // Rows show only the file name, so the two index.html rows differ only in their tags.
        QCOMPARE(names(), (QStringList{"index.html", "index.html", "notes.htm"}));
        QCOMPARE(tags(), (QStringList{urls[0].toLocalFile(), urls[1].toLocalFile(),
                                      urls[2].toLocalFile()}));
        // A drop rewrites the heading, here to the full count of three.
        QCOMPARE(list()->Heading(0), QString("3 Files"));

        // The same page again: a second row with the same text and the same file.
        QVERIFY(drop({urls[1]}).dropAccepted);
        QCOMPARE(names(), (QStringList{"index.html", "index.html", "notes.htm", "index.html"}));
        QCOMPARE(list()->CellTag(3, 0).toString(), urls[1].toLocalFile());
        QCOMPARE(list()->Heading(0), QString("4 Files"));
    }

    void dropLeavesTheListAtItsTop()
    {
        QStringList relative;
        // Forty rows, enough to need a scroll bar, as checked just below.
        for (const QString &name : numberedPages(40))
            relative.append(name);
        QVERIFY(drop(pageUrls(relative)).dropAccepted);
        QVERIFY(list()->verticalScrollBar()->maximum() > 0); // more rows than the list shows
        // After a drop the list stays scrolled to its first row.
        QCOMPARE(list()->ScrollPosition(), 0);
        QCOMPARE(list()->Heading(0), QString("40 Files"));
    }

    void readFolderItemAppendsAndScrollsToTheNewRow()
    {
        fill(numberedPages(40));
        // An upper-case extension and a space in the name; the row text keeps both as given.
        const QString path = page("last/Some Page.HTML");
        // Scrolled to the top first, so a positive position afterwards shows the reader scrolled.
        list()->SetScrollPosition(0);
        window()->ReadFolderItem(path);
        QCOMPARE(list()->ListCount(), 41);
        QCOMPARE(list()->Cell(40, 0), QString("Some Page.HTML"));
        QCOMPARE(list()->CellTag(40, 0).toString(), path);
        QVERIFY(list()->ScrollPosition() > 0);
        const QRect last = list()->visualItemRect(list()->topLevelItem(40));
        // The new last row lies wholly within the visible viewport.
        QVERIFY(list()->viewport()->rect().contains(last));
        QCOMPARE(list()->Heading(0), QString("0 Files")); // the heading is the caller's
    }

    void dropPassesOnlyLocalHtmlFiles_data()
    {
        QTest::addColumn<QStringList>("dropped"); // "dir:" a folder, "url:" a web address
        QTest::addColumn<QStringList>("expected");
        // Only local files ending in .html or .htm, in any case, are kept; a folder named
        // pages.html, a web address ending in .html, and the .txt and .rss files are left out.
        QTest::newRow("mixed") << QStringList{"dir:pages.html", "a.txt",
                                              "b.html",         "url:https://example.com/c.html",
                                              "feed.rss",       "D.HTM",
                                              "e.htm"}
                               << QStringList{"b.html", "D.HTM", "e.htm"};
        // A file named just "html" and one with no extension are refused too, so the name must
        // have a real extension.
        QTest::newRow("nothing acceptable")
            << QStringList{"dir:folder", "a.txt", "feed.rss", "url:https://example.com/c.html",
                           "html",       "noext"}
            << QStringList{};
        // An empty drop is refused like one with nothing usable.
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }
    void dropPassesOnlyLocalHtmlFiles()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, expected);
        // One row already in the list shows that accepted pages are appended after it.
        fill({"kept.html"});
        list()->SetHeading(0, "stale");
        QList<QUrl> urls;
        for (const QString &entry : dropped) {
            if (entry.startsWith("dir:")) {
                // Made with mkpath, so the entry is a real folder on disk.
                const QString path = m_dir->filePath(entry.mid(4));
                QVERIFY(QDir().mkpath(path));
                urls.append(QUrl::fromLocalFile(path));
            } else if (entry.startsWith("url:")) {
                // Parsed as a web URL, so it is not a local file.
                urls.append(QUrl(entry.mid(4)));
            } else {
                urls.append(QUrl::fromLocalFile(page(entry)));
            }
        }
        const DropOutcome outcome = drop(urls);
        // The drag is accepted at entry only when at least one dropped item would be added.
        QCOMPARE(outcome.enterAccepted, !expected.isEmpty());
        QCOMPARE(outcome.dropAccepted, !expected.isEmpty());
        QCOMPARE(names(), QStringList{"kept.html"} + expected);
        // A refused drop reaches no handler: the heading stays as it was.
        QCOMPARE(list()->Heading(0), expected.isEmpty()
                                         ? QString("stale")
                                         : QString("%1 Files").arg(1 + expected.size()));
    }

    void dropSkipsItemsWithoutAFile()
    {
        const QString a = page("a.html");
        const QString b = page("b.html");
        // Empty paths give drag items that carry no file; they are skipped without a message and
        // not counted.
        DragItem items({QString(), a, QString(), b, QString()});
        window()->MainList1_DropObject(list(), &items, int(Qt::CopyAction));
        QCOMPARE(tags(), (QStringList{a, b}));
        QCOMPARE(list()->Heading(0), QString("2 Files"));
        QVERIFY(m_desktop->messages.isEmpty());
    }

    void removal_data()
    {
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<QList<int>>("selected"); // of the rows page0 ... page4
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("selectedAfter");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("messages");
        // The "none selected" case expects all five rows back.
        const QStringList all = numberedPages(5);
        // selectedAfter shows the rule: the row now at the first removed index is selected, or the
        // new last row when the removal took the end; e.g. removing rows 1 and 3 of five leaves
        // page0, page2, page4 with page2 selected, and removing row 4 selects page3.
        const struct {
            const char *name;
            QList<int> selected;
            QStringList left, selectedAfter;
            const char *heading;
            QStringList messages;
        } cases[] = {
            {"middle row",
             {2},
             {"page0.html", "page1.html", "page3.html", "page4.html"},
             {"page3.html"},
             "4 Files",
             {}},
            {"last row",
             {4},
             {"page0.html", "page1.html", "page2.html", "page3.html"},
             {"page3.html"},
             "4 Files",
             {}},
            {"first row",
             {0},
             {"page1.html", "page2.html", "page3.html", "page4.html"},
             {"page1.html"},
             "4 Files",
             {}},
            {"rows 1 and 3",
             {1, 3},
             {"page0.html", "page2.html", "page4.html"},
             {"page2.html"},
             "3 Files",
             {}},
            {"rows 3 and 4",
             {3, 4},
             {"page0.html", "page1.html", "page2.html"},
             {"page2.html"},
             "3 Files",
             {}},
            {"all rows", {0, 1, 2, 3, 4}, {}, {}, "0 Files", {}},
            {"none selected", {}, all, {}, "5 Files", {kNoSelection}},
        };
        const struct {
            const char *name;
            Trigger trigger;
        } triggers[] = {{"Delete", Trigger::DeleteKey},
                        {"Backspace", Trigger::BackspaceKey},
                        {"menu", Trigger::ContextMenu}};
        // Every case is crossed with every trigger, giving 21 rows named like "Delete, middle
        // row".
        for (const auto &trigger : triggers) {
            for (const auto &c : cases) {
                QTest::addRow("%s, %s", trigger.name, c.name)
                    << trigger.trigger << c.selected << c.left << c.selectedAfter
                    << QString(c.heading) << c.messages;
            }
        }
    }
    void removal()
    {
        QFETCH(Trigger, trigger);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, left);
        QFETCH(QStringList, selectedAfter);
        QFETCH(QString, heading);
        QFETCH(QStringList, messages);
        fill(numberedPages(5));
        for (int row : selected)
            list()->SetSelected(row, true);
        // A heading no count gives, so a rewrite is visible even when nothing was removed.
        list()->SetHeading(0, "stale");
        Cursors cursorsSeen;
        // Keeps the cursor log as it stood at the moment a message was shown.
        m_desktop->onMessage = [&](const QString &) { cursorsSeen = m_desktop->cursors; };

        remove(trigger);

        QCOMPARE(names(), left);
        for (int row = 0; row < list()->ListCount(); ++row) // each name still with its file
            QCOMPARE(QFileInfo(list()->CellTag(row, 0).toString()).fileName(), left[row]);
        QCOMPARE(selectedNames(), selectedAfter);
        // ListIndex follows the first selected row after removal, or is -1 when nothing is
        // selected.
        QCOMPARE(list()->ListIndex(),
                 selectedAfter.isEmpty() ? -1 : names().indexOf(selectedAfter[0]));
        QCOMPARE(list()->Heading(0), heading);
        QCOMPARE(m_desktop->messages, messages);
        if (!messages.isEmpty()) // the message stands under the arrow
            QCOMPARE(cursorsSeen.last(), MouseCursor::Arrow);
        // The menu wraps its command in the watch cursor and then the arrow, and a no-selection
        // message adds one more arrow; keys change the cursor only when the message appears.
        const Cursors menuCursors =
            messages.isEmpty()
                ? Cursors{MouseCursor::Watch, MouseCursor::Arrow}
                : Cursors{MouseCursor::Watch, MouseCursor::Arrow, MouseCursor::Arrow};
        const Cursors keyCursors = messages.isEmpty() ? Cursors{} : Cursors{MouseCursor::Arrow};
        QCOMPARE(m_desktop->cursors, trigger == Trigger::ContextMenu ? menuCursors : keyCursors);
    }

    void removingTheOnlyRowLeavesAnEmptyList()
    {
        fill({"only.html"});
        list()->SetSelected(0, true);
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(list()->ListCount(), 0);
        // -1 with no rows, as with no selection.
        QCOMPARE(list()->ListIndex(), -1);
        QCOMPARE(list()->Heading(0), QString("0 Files"));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("handled");
        // Keys arrive as text: character 8 is Backspace and 127 is Delete.
        QTest::newRow("Backspace") << QString(QChar(8)) << true;
        QTest::newRow("Delete") << QString(QChar(127)) << true;
        // Text that starts with Delete is still handled even with more characters after it.
        QTest::newRow("Delete first of two") << QString(QChar(127)) + "x" << true;
        QTest::newRow("letter") << "d" << false;
        QTest::newRow("Return") << "\r" << false;
        QTest::newRow("Tab") << "\t" << false;
        QTest::newRow("space") << " " << false;
        // Keys with no text, such as arrows, are left to the list.
        QTest::newRow("arrow (no text)") << "" << false;
    }
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(bool, handled);
        fill(numberedPages(3));
        list()->SetSelected(1, true);
        // The handler returns true only for the removal keys.
        QCOMPARE(window()->MainList1_KeyDown(list(), key), handled);
        QCOMPARE(names().size(), handled ? 2 : 3);
        // An unhandled key leaves the "0 Files" heading that fill never rewrites; a handled one
        // rewrites it to the new count.
        QCOMPARE(list()->Heading(0), handled ? QString("2 Files") : QString("0 Files"));
    }

    void keyWithNothingSelectedIsStillHandled()
    {
        fill(numberedPages(2));
        // Backspace with nothing selected still counts as handled, with one message under the
        // arrow cursor and no rows removed.
        QVERIFY(window()->MainList1_KeyDown(list(), QString(QChar(8))));
        QCOMPARE(m_desktop->messages, QStringList{kNoSelection});
        QCOMPARE(m_desktop->cursors, Cursors{MouseCursor::Arrow});
        QCOMPARE(list()->ListCount(), 2);
        // The heading is rewritten even though nothing was removed.
        QCOMPARE(list()->Heading(0), QString("2 Files"));
    }

    void otherKeyEventsReachTheList()
    {
        fill(numberedPages(3));
        // Focus is needed for the key to reach the list's own navigation.
        list()->setFocus();
        list()->SetSelected(0, true);
        // A key the handler does not take still moves the selection as the list normally would.
        QTest::keyClick(list(), Qt::Key_Down);
        QCOMPARE(selectedNames(), QStringList{"page1.html"}); // the list moved the selection
        QCOMPARE(list()->ListCount(), 3);
        QVERIFY(m_desktop->messages.isEmpty());
    }

    void clickStillSelects()
    {
        fill(numberedPages(3));
        const QRect row = list()->visualItemRect(list()->topLevelItem(2));
        // Clicks the centre of the third row's rectangle, in viewport coordinates.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(selectedNames(), QStringList{"page2.html"});
    }

    void contextMenuOffersTheCommands_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        // The same four captions must appear whether the list is empty or not and whatever is
        // selected.
        QTest::newRow("empty list") << 0 << QList<int>{};
        QTest::newRow("rows, none selected") << 3 << QList<int>{};
        QTest::newRow("rows, two selected") << 3 << QList<int>{0, 2};
    }
    void contextMenuOffersTheCommands()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        fill(numberedPages(rows));
        for (int row : selected)
            list()->SetSelected(row, true);
        chooseFromContextMenu(QString()); // dismissed without a choice
        QCOMPARE(m_desktop->popUpMenus, QList<QStringList>{kMenuCaptions});
        QCOMPARE(names(), numberedPages(rows));
        // An empty cursor log shows that dismissing the menu ran no command.
        QVERIFY(m_desktop->cursors.isEmpty()); // no command ran
    }

    void contextMenuCommands_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<Cursors>("cursors");
        // Every menu command shows the watch cursor then the arrow, even on an empty list.
        const Cursors busyThenArrow{MouseCursor::Watch, MouseCursor::Arrow};
        const QStringList three{"c.html", "a.html", "b.html"};
        QTest::newRow("sort") << three << QList<int>{} << "Sort List"
                              << QStringList{"a.html", "b.html", "c.html"} << "3 Files"
                              << QStringList{} << busyThenArrow;
        // Sorting or clearing an empty list still rewrites the heading to "0 Files".
        QTest::newRow("sort empty") << QStringList{} << QList<int>{} << "Sort List" << QStringList{}
                                    << "0 Files" << QStringList{} << busyThenArrow;
        // Clear removes every row regardless of the selection.
        QTest::newRow("clear") << three << QList<int>{1} << "Clear List" << QStringList{}
                               << "0 Files" << QStringList{} << busyThenArrow;
        QTest::newRow("clear empty")
            << QStringList{} << QList<int>{} << "Clear List" << QStringList{} << "0 Files"
            << QStringList{} << busyThenArrow;
        // Remove with nothing selected shows the no-selection message, adding an arrow after the
        // usual pair.
        QTest::newRow("remove on empty list")
            << QStringList{} << QList<int>{} << "Remove selected Item(s)" << QStringList{}
            << "0 Files" << QStringList{kNoSelection}
            << Cursors{MouseCursor::Watch, MouseCursor::Arrow, MouseCursor::Arrow};
        // Removing c.html at row 0 leaves the other two in their order.
        QTest::newRow("remove") << three << QList<int>{0} << "Remove selected Item(s)"
                                << QStringList{"a.html", "b.html"} << "2 Files" << QStringList{}
                                << busyThenArrow;
    }
    void contextMenuCommands()
    {
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, selected);
        QFETCH(QString, command);
        QFETCH(QStringList, after);
        QFETCH(QString, heading);
        QFETCH(QStringList, messages);
        QFETCH(Cursors, cursors);
        fill(rows);
        for (int row : selected)
            list()->SetSelected(row, true);
        list()->SetHeading(0, "stale");
        // The chosen command runs before chooseFromContextMenu returns, so its results can be
        // checked right after.
        chooseFromContextMenu(command);
        QCOMPARE(m_desktop->popUpMenus, QList<QStringList>{kMenuCaptions});
        QCOMPARE(names(), after);
        QCOMPARE(list()->Heading(0), heading);
        QCOMPARE(m_desktop->messages, messages);
        QCOMPARE(m_desktop->cursors, cursors);
    }

    void unknownCommandOnlyRewritesTheHeading()
    {
        fill({"b.html", "a.html"});
        list()->SetSelected(0, true);
        list()->SetHeading(0, "stale");
        MenuItem other("sort list"); // compared exactly: not "Sort List"
        // The action handler returns true even for an unknown caption; it runs no command yet
        // still shows the watch and arrow and rewrites the heading.
        QVERIFY(window()->MainList1_ContextualMenuAction(list(), &other));
        QCOMPARE(names(), (QStringList{"b.html", "a.html"}));
        QCOMPARE(selectedNames(), QStringList{"b.html"});
        QCOMPARE(list()->Heading(0), QString("2 Files"));
        QCOMPARE(m_desktop->cursors, (Cursors{MouseCursor::Watch, MouseCursor::Arrow}));
    }

    void sortOrdersByNameAndKeepsTheFiles_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("order"); // the original rows, in sorted order
        QTest::addColumn<QString>("locale");   // empty: the locale the run has
        // Sorted as Index1, index2, index02b, index10: numbers compare by value and case is
        // ignored.
        const QStringList numbered{"index10.html", "index2.html", "Index1.html", "index02b.html"};
        QTest::newRow("numbers by value") << numbered << QList<int>{2, 1, 3, 0} << QString();
        // The same order must hold under en_US, not only under the run's own locale.
        QTest::newRow("numbers by value, en_US")
            << numbered << QList<int>{2, 1, 3, 0} << QString("en_US");
        QTest::newRow("case ignored")
            << QStringList{"beta.html", "Gamma.html", "alpha.html", "Delta.html"}
            << QList<int>{2, 0, 3, 1} << QString();
        // The sort is stable: page.html, Page.html and page.html compare equal and keep their
        // original order 0, 2, 3 after b.html.
        QTest::newRow("equal names keep their order")
            << QStringList{"page.html", "b.html", "Page.html", "page.html"}
            << QList<int>{1, 0, 2, 3} << QString();
        QTest::newRow("already sorted")
            << QStringList{"a.html", "b.html"} << QList<int>{0, 1} << QString();
    }
    void sortOrdersByNameAndKeepsTheFiles()
    {
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, order);
        QFETCH(QString, locale);
        // The run's default locale is saved and put back by the scope guard even when a QCOMPARE
        // returns early.
        const QLocale runLocale;
        if (!locale.isEmpty())
            QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(runLocale); });
        const QStringList paths = fill(rows);
        chooseFromContextMenu("Sort List");
        QStringList expectedNames, expectedTags;
        for (int original : order) {
            expectedNames.append(rows[original]);
            expectedTags.append(paths[original]);
        }
        QCOMPARE(names(), expectedNames);
        // Tags move with their rows, so each name keeps its own file.
        QCOMPARE(tags(), expectedTags);
        QCOMPARE(list()->Heading(0), QString("%1 Files").arg(rows.size()));
    }

    void backgroundPaint_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("striped");
        // Even rows get the stripe and odd rows do not; the column makes no difference in these
        // cases, and row 1000, beyond any row, still follows parity.
        QTest::newRow("row 0") << 0 << 0 << true;
        QTest::newRow("row 1") << 1 << 0 << false;
        QTest::newRow("row 2") << 2 << 0 << true;
        QTest::newRow("row 5") << 5 << 0 << false;
        QTest::newRow("row 4, column 3") << 4 << 3 << true;
        QTest::newRow("row 3, column 2") << 3 << 2 << false;
        QTest::newRow("row 1000 (no entry)") << 1000 << 0 << true;
    }
    void backgroundPaint()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, striped);
        // A 40 by 16 white image, used as the cell's canvas, which the handler paints straight
        // into.
        QImage image(40, 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            Graphics g(&painter, image.size());
            // The handler paints the background and returns false.
            QVERIFY(!window()->MainList1_CellBackgroundPaint(list(), &g, row, column));
        }
        const QRgb expected = striped ? kStripe : QColor(Qt::white).rgb();
        // All four corners are checked, so the fill must reach each edge of the cell.
        for (const QPoint corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 15), QPoint(39, 15)})
            QCOMPARE(image.pixel(corner), expected);
    }

    void stripesFollowTheRowNumbers_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("removal") << "remove";
        QTest::newRow("sort") << "sort";
    }
    void stripesFollowTheRowNumbers()
    {
        QFETCH(QString, change);
        fill({"e.html", "d.html", "c.html", "b.html", "a.html"});
        // Either change renumbers the rows, so stripes must follow the new row indexes rather than
        // stay with the items.
        if (change == "remove") {
            list()->SetSelected(1, true);
            QTest::keyClick(list(), Qt::Key_Delete);
            QCOMPARE(names(), (QStringList{"e.html", "c.html", "b.html", "a.html"}));
        } else {
            chooseFromContextMenu("Sort List");
            QCOMPARE(names(), (QStringList{"a.html", "b.html", "c.html", "d.html", "e.html"}));
        }
        list()->clearSelection(); // the highlight would cover the background
        const QImage shown = list()->viewport()->grab().toImage();
        const QRgb base = list()->palette().color(QPalette::Base).rgb();
        // Makes sure the two colours can be told apart in this palette.
        QVERIFY(base != kStripe);
        for (int row = 0; row < list()->ListCount(); ++row)
            QCOMPARE(rowBackground(shown, row), row % 2 == 0 ? kStripe : base);
    }
};

// Runs the class under the application's own test main.
LUMIVU_APP_TEST_MAIN(TestPageList)
#include "tst_page_list.moc"
