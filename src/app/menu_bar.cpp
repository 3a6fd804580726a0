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

template <typename T> MenuItem *make()
{
    return new T;
}

void buildMenu(MenuBar1 *bar, const char *titleName, const char *titleCaption,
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
        if (row.shortcut != nullptr)
            item->SetKeyboardShortcut(QString::fromLatin1(row.shortcut));
        framework::checkNil(bar->Child(QString::fromLatin1(titleName)), titleName)->Append(item);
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
    buildMenu(this, "FileMenu", "&File", {{"FileQuit", make<QuitMenuItem>, "&Quit", "Cmd+Q"}});
}

void MenuBar1::Untitled1()
{
    buildMenu(this, "EditMenu", "&Edit",
              {{"EditUndo", make<MenuItem>, "&Undo", "Cmd+Z"},
               {"UntitledMenu1", make<MenuItem>, "-", nullptr},
               {"EditCut", make<MenuItem>, "Cu&t", "Cmd+X"},
               {"EditCopy", make<MenuItem>, "&Copy", "Cmd+C"},
               {"EditPaste", make<MenuItem>, "&Paste", "Cmd+V"},
               {"EditClear", make<MenuItem>, "&Delete", ""},
               {"UntitledMenu0", make<MenuItem>, "-", nullptr},
               {"EditSelectAll", make<MenuItem>, "Select &All", "Cmd+A"}});
}

void MenuBar1::Untitled2()
{
    buildMenu(this, "HelpMenu", "&Help",
              {{"HelpHelp", make<MenuItem>, "&Help...", ""},
               {"HelpAboutLumivuEnabler", make<AppleMenuItem>, "&About Lumivu Enabler...", ""}});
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
