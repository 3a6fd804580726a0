// The page list of Step 2: the rows are the pages that Go rewrites, in list order. Each row's
// text is the page's file name as it was when dropped; its tag is the page's absolute path.
#include "main_window/window1.h"

#include "app/file_types.h"
#include "framework/application.h"
#include "framework/desktop_services.h"
#include "framework/drag_item.h"
#include "framework/graphics.h"
#include "framework/listbox.h"
#include "framework/menu_item.h"
#include "framework/pending_events.h"

#include <QFileInfo>

using framework::Listbox;
using framework::MouseCursor;

namespace
{

const QString kMainList = QStringLiteral("MainList1");

const QString kSortList = QStringLiteral("Sort List");
const QString kRemoveSelected = QStringLiteral("Remove selected Item(s)");
const QString kClearList = QStringLiteral("Clear List");

// The background of the even rows, a light blue that stripes the list.
constexpr quint32 kStripeColor = 0xEDF3FE;

} // namespace

bool Window1::MainList1_KeyDown(Listbox *, QString key)
{
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (code == 8 || code == 127) { // Backspace, Delete
        // The walk of Step 2 addresses the rows by their index: they stay while it runs.
        if (!m_walkRunning) {
            DeleteItem(true);
            UpdateFileCount();
        }
        return true;
    }
    return false;
}

bool Window1::MainList1_CellBackgroundPaint(Listbox *, framework::Graphics *g, int row, int)
{
    framework::CheckNil(g, "drawing surface");
    if (row % 2 == 0) {
        g->SetForeColor(kStripeColor);
        g->FillRect(0, 0, g->Width(), g->Height());
    }
    // The list still draws the selection and the text over the stripe.
    return false;
}

void Window1::MainList1_Open(Listbox *list)
{
    list->AcceptFileDrop(framework::CheckNil(FileTypes1::html().get(), "html file type")->toText());
}

void Window1::MainList1_DropObject(Listbox *, framework::DragItem *obj, int)
{
    framework::CheckNil(obj, "dropped items");
    do {
        if (obj->FolderItemAvailable())
            ReadFolderItem(obj->FolderItem());
        if (!obj->NextItem())
            break;
        framework::RuntimeBackgroundTask();
    } while (true);
    ControlAs<Listbox>(kMainList)->SetScrollPosition(0);
    UpdateFileCount();
    if (const QStringList &unnamable = obj->UnnamableFiles(); !unnamable.isEmpty()) {
        framework::Desktop().MsgBox(
            QStringLiteral("%1 not added: Lumivu Enabler handles only file names that are valid "
                           "UTF-8 text. Please rename %2 and drop %3 again.")
                .arg(unnamable.size() == 1 ? QStringLiteral("1 file was")
                                           : QStringLiteral("%1 files were").arg(unnamable.size()),
                     unnamable.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                     unnamable.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")),
            unnamable.join(u'\n'));
    }
}

bool Window1::MainList1_ConstructContextualMenu(Listbox *, framework::MenuItem *base, int, int)
{
    framework::CheckNil(base, "base menu");
    for (const QString &caption : {kSortList, QStringLiteral("-"), kRemoveSelected, kClearList})
        base->Append(new framework::MenuItem(caption)); // the base menu owns its items
    return true;
}

bool Window1::MainList1_ContextualMenuAction(Listbox *, framework::MenuItem *hitItem)
{
    framework::AppObject()->SetMouseCursor(MouseCursor::Watch);
    const QString command = framework::CheckNil(hitItem, "menu item")->Text();
    if (m_walkRunning) {
        // The walk of Step 2 addresses the rows by their index: no command reorders or removes
        // them while it runs.
    } else if (command == kSortList) {
        ControlAs<Listbox>(kMainList)->SetHeadingIndex(0);
        ControlAs<Listbox>(kMainList)->SetColumnSortDirection(0, 1);
        ControlAs<Listbox>(kMainList)->Sort();
        repaint();
    } else if (command == kRemoveSelected) {
        DeleteItem(true);
    } else if (command == kClearList) {
        ControlAs<Listbox>(kMainList)->DeleteAllRows();
    }
    UpdateFileCount();
    repaint();
    framework::AppObject()->SetMouseCursor(MouseCursor::Arrow);
    return true;
}

bool Window1::MainList1_MouseDown(Listbox *, int, int)
{
    return false;
}

bool Window1::MainList1_CellClick(Listbox *, int, int, int, int)
{
    return false;
}

void Window1::ReadFolderItem(const QString &path)
{
    const QFileInfo page(path);
    ControlAs<Listbox>(kMainList)->AddRow(page.fileName());
    ControlAs<Listbox>(kMainList)->SetCellTag(ControlAs<Listbox>(kMainList)->LastIndex(), 0,
                                              page.absoluteFilePath());
    ControlAs<Listbox>(kMainList)->SetScrollPosition(ControlAs<Listbox>(kMainList)->LastIndex());
}

void Window1::DeleteItem(bool selectNext)
{
    int idx = ControlAs<Listbox>(kMainList)->ListIndex();
    if (ControlAs<Listbox>(kMainList)->SelCount() <= 0) {
        // The message never stands under the busy cursor of a menu command.
        framework::AppObject()->SetMouseCursor(MouseCursor::Arrow);
        framework::Desktop().MsgBox(QStringLiteral("Please select item(s) first"));
        return;
    }
    if (ControlAs<Listbox>(kMainList)->SelCount() == 1) {
        ControlAs<Listbox>(kMainList)->RemoveRow(ControlAs<Listbox>(kMainList)->ListIndex());
    } else {
        // Bottom-up, so that a removal never shifts a row still to be looked at; idx ends as
        // the lowest removed row.
        const int last = ControlAs<Listbox>(kMainList)->ListCount() - 1;
        for (int i = last; i >= 0; --i) {
            if (ControlAs<Listbox>(kMainList)->Selected(i)) {
                ControlAs<Listbox>(kMainList)->RemoveRow(i);
                idx = i;
            }
            framework::RuntimeBackgroundTask();
        }
    }
    if (selectNext) {
        if (idx > ControlAs<Listbox>(kMainList)->ListCount() - 1)
            idx = ControlAs<Listbox>(kMainList)->ListCount() - 1;
        if (ControlAs<Listbox>(kMainList)->ListCount() > 0)
            ControlAs<Listbox>(kMainList)->SetSelected(idx, true);
    }
    repaint();
}

void Window1::UpdateFileCount()
{
    const int n = ControlAs<Listbox>(kMainList)->ListCount();
    const QString heading =
        n == 1 ? QStringLiteral("1 File") : QString::number(n) + QStringLiteral(" Files");
    ControlAs<Listbox>(kMainList)->SetHeading(0, heading);
}
