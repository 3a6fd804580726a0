/*
 * Looks up the window's menu-bar items by name on every call and keeps no pointers. Each accessor
 * passes its own name to ItemOf, which searches the bar the window holds and casts the match to
 * the class asked for. Nothing is cached, so each call reflects the bar as it is at that moment.
 */
#include "main_window/window1.h"

#include "framework/menu_item.h"

using framework::MenuItem;

namespace
{

// The item of that name anywhere in the window's menu bar.
template <typename T = MenuItem> T *ItemOf(const Window1 *window, const char *name)
{
    // If the window has no menu bar, every accessor returns nullptr.
    MenuItem *bar = window->menuBarItem();
    const QString wanted = QString::fromLatin1(name);
    // qobject_cast also turns a match of another class into nullptr, so asking for a QuitMenuItem
    // under a name held by a plain MenuItem returns nullptr.
    return bar == nullptr ? nullptr
                          : qobject_cast<T *>(bar->FindItem(
                                [&wanted](const MenuItem &item) { return item.Name() == wanted; }));
}

} // namespace

MenuItem *Window1::HelpMenu() const
{
    return ItemOf(this, "HelpMenu");
}

framework::AppleMenuItem *Window1::HelpAboutLumivuEnabler() const
{
    // Only this accessor and FileQuit narrow the type; all the others return a plain MenuItem.
    return ItemOf<framework::AppleMenuItem>(this, "HelpAboutLumivuEnabler");
}

MenuItem *Window1::HelpHelp() const
{
    return ItemOf(this, "HelpHelp");
}

MenuItem *Window1::EditMenu() const
{
    return ItemOf(this, "EditMenu");
}

MenuItem *Window1::EditSelectAll() const
{
    return ItemOf(this, "EditSelectAll");
}

MenuItem *Window1::UntitledMenu0() const
{
    return ItemOf(this, "UntitledMenu0");
}

MenuItem *Window1::EditClear() const
{
    return ItemOf(this, "EditClear");
}

MenuItem *Window1::EditPaste() const
{
    return ItemOf(this, "EditPaste");
}

MenuItem *Window1::EditCopy() const
{
    return ItemOf(this, "EditCopy");
}

MenuItem *Window1::EditCut() const
{
    return ItemOf(this, "EditCut");
}

MenuItem *Window1::UntitledMenu1() const
{
    return ItemOf(this, "UntitledMenu1");
}

MenuItem *Window1::EditUndo() const
{
    return ItemOf(this, "EditUndo");
}

MenuItem *Window1::FileMenu() const
{
    return ItemOf(this, "FileMenu");
}

framework::QuitMenuItem *Window1::FileQuit() const
{
    return ItemOf<framework::QuitMenuItem>(this, "FileQuit");
}
