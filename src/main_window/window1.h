#pragma once

#include "framework/window.h"

namespace framework
{
class AppleMenuItem;
class DragItem;
class Graphics;
class Listbox;
class MenuItem;
class PushButton;
class QuitMenuItem;
} // namespace framework

// The main window: Step 1 (photo count, three URL patterns, Go) and Step 2 (the page list and
// Go). All its state lives in its controls, fetched by name at every use.
class Window1 : public framework::Window
{
    Q_OBJECT
public:
    static constexpr const char *kClassName = "Window1.Window1";
    Window1();

    // Step 1: writes the photo feed from the count and the three URL patterns.
    void PushButton1_Action(framework::PushButton *button);
    // The page list (Step 2): its event handlers, each given the list that raised the event.
    bool MainList1_KeyDown(framework::Listbox *, QString key);
    bool MainList1_CellBackgroundPaint(framework::Listbox *, framework::Graphics *g, int row,
                                       int column);
    void MainList1_Open(framework::Listbox *list);
    void MainList1_DropObject(framework::Listbox *, framework::DragItem *obj, int action);
    bool MainList1_ConstructContextualMenu(framework::Listbox *, framework::MenuItem *base, int x,
                                           int y);
    bool MainList1_ContextualMenuAction(framework::Listbox *, framework::MenuItem *hitItem);
    bool MainList1_MouseDown(framework::Listbox *, int x, int y);
    bool MainList1_CellClick(framework::Listbox *, int row, int column, int x, int y);

    // Step 2: backs up and enables every listed page, top to bottom.
    void PushButton2_Action(framework::PushButton *button);

    // The items of the window's menu bar, each the one of that name; nullptr when the bar has
    // none of it.
    framework::MenuItem *HelpMenu() const;
    framework::AppleMenuItem *HelpAboutLumivuEnabler() const;
    framework::MenuItem *HelpHelp() const;
    framework::MenuItem *EditMenu() const;
    framework::MenuItem *EditSelectAll() const;
    framework::MenuItem *UntitledMenu0() const;
    framework::MenuItem *EditClear() const;
    framework::MenuItem *EditPaste() const;
    framework::MenuItem *EditCopy() const;
    framework::MenuItem *EditCut() const;
    framework::MenuItem *UntitledMenu1() const;
    framework::MenuItem *EditUndo() const;
    framework::MenuItem *FileMenu() const;
    framework::QuitMenuItem *FileQuit() const;

    // The expansion of one URL pattern for one photo number.
    QString ReplacePlaceHolders(const QString &pattern, qint32 number) const;
    // Appends one page to the list: its file name as the text, its absolute path as the tag.
    void ReadFolderItem(const QString &path);

    void Layout() override;
    void CreateControls() override;
    void AddMenuHandlers() override;
    void _CreateControls0();

private:
    // Removes every selected row; with selectNext, selects the row that took the place of the
    // lowest removed one.
    void DeleteItem(bool selectNext);
    // Writes the row count into the list's heading.
    void UpdateFileCount();

    // Both Go handlers let pending events run while they work, so other handlers of this window
    // can run in the middle of them. Each flag is set for the whole run of its handler.
    // Step 1 builds or saves a feed: its Go does nothing.
    bool m_feedRunning = false;
    // Step 2 walks the rows: its Go, the removals and the sort do nothing.
    bool m_walkRunning = false;
};

namespace instance
{
// The open main window, or a new one.
::Window1 *Window1();
} // namespace instance
