/*
 * Builds the menu bar from tables of item rows. Each BuildMenu call appends a titled menu to the
 * bar, then makes each item through its row's factory, names it, auto-enables it, sets its caption
 * and shortcut, and appends it under the title, which it looks up again by name. The constructor
 * builds File, Edit and Help in that order. instance::MenuBar1 creates one bar on its first call
 * and keeps it until ReleaseMenuBar1 resets it.
 */
#include "app/menu_bar.h"

#include "framework/runtime_exception.h"

#include <memory>

using framework::AppleMenuItem;
using framework::MenuItem;
using framework::QuitMenuItem;

namespace
{

std::unique_ptr<MenuBar1> g_implicitInstance;

// An item of a menu. `shortcut` nullptr means the shortcut is not set at all (separators).
struct ItemRow {
    const char *name;
    MenuItem *(*make)();
    const char *caption;
    const char *shortcut;
};

// The factory for a row's item type, so that a row can ask for a QuitMenuItem or an AppleMenuItem
// while BuildMenu handles every item as a plain MenuItem.
template <typename T> MenuItem *MakeItem()
{
    return new T;
}

void BuildMenu(MenuBar1 *bar, const char *titleName, const char *titleCaption,
               std::initializer_list<ItemRow> items)
{
    auto *title = new MenuItem;
    title->SetName(QString::fromLatin1(titleName));
    title->SetAutoEnable(true);
    title->SetText(QString::fromUtf8(titleCaption));
    title->SetKeyboardShortcut(QString());
    bar->Append(title);
    for (const ItemRow &row : items) {
        MenuItem *item = row.make();
        item->SetName(QString::fromLatin1(row.name));
        item->SetAutoEnable(true);
        item->SetText(QString::fromUtf8(row.caption));
        // Separators pass nullptr and so skip the call entirely; an empty string, as for Delete or
        // Help, still sets an explicitly empty shortcut.
        if (row.shortcut != nullptr)
            item->SetKeyboardShortcut(QString::fromLatin1(row.shortcut));
        // The title is found again by name on the bar, and CheckNil guards the case where the bar
        // has no child of that name.
        framework::CheckNil(bar->Child(QString::fromLatin1(titleName)), titleName)->Append(item);
    }
}

} // namespace

MenuBar1::MenuBar1()
{
    Untitled0();
    Untitled1();
    Untitled2();
}

void MenuBar1::Untitled0()
{
    BuildMenu(this, "FileMenu", "&File", {{"FileQuit", MakeItem<QuitMenuItem>, "&Quit", "Cmd+Q"}});
}

void MenuBar1::Untitled1()
{
    BuildMenu(this, "EditMenu", "&Edit",
              {{"EditUndo", MakeItem<MenuItem>, "&Undo", "Cmd+Z"},
               {"UntitledMenu1", MakeItem<MenuItem>, "-", nullptr},
               {"EditCut", MakeItem<MenuItem>, "Cu&t", "Cmd+X"},
               {"EditCopy", MakeItem<MenuItem>, "&Copy", "Cmd+C"},
               {"EditPaste", MakeItem<MenuItem>, "&Paste", "Cmd+V"},
               {"EditClear", MakeItem<MenuItem>, "&Delete", ""},
               {"UntitledMenu0", MakeItem<MenuItem>, "-", nullptr},
               {"EditSelectAll", MakeItem<MenuItem>, "Select &All", "Cmd+A"}});
}

void MenuBar1::Untitled2()
{
    BuildMenu(
        this, "HelpMenu", "&Help",
        {{"HelpHelp", MakeItem<MenuItem>, "&Help...", ""},
         {"HelpAboutLumivuEnabler", MakeItem<AppleMenuItem>, "&About Lumivu Enabler...", ""}});
}

namespace instance
{

::MenuBar1 *MenuBar1()
{
    if (!g_implicitInstance)
        g_implicitInstance = std::make_unique<::MenuBar1>(); // stored only once fully built
    return g_implicitInstance.get();
}

void ReleaseMenuBar1()
{
    g_implicitInstance.reset();
}

} // namespace instance
