#include "main_window/window1.h"

#include "framework/menu_item.h"

using framework::MenuItem;

namespace
{

// The item of that name anywhere in the window's menu bar.
template <typename T = MenuItem> T *itemOf(const Window1 *window, const char *name)
{
    MenuItem *bar = window->menuBarItem();
    const QString wanted = QString::fromLatin1(name);
    return bar == nullptr ? nullptr
                          : qobject_cast<T *>(bar->FindItem(
                                [&wanted](const MenuItem &item) { return item.Name() == wanted; }));
}

} // namespace

MenuItem *Window1::HelpMenu() const
{
    return itemOf(this, "HelpMenu");
}

framework::AppleMenuItem *Window1::HelpAboutLumivuEnabler() const
{
    return itemOf<framework::AppleMenuItem>(this, "HelpAboutLumivuEnabler");
}

MenuItem *Window1::HelpHelp() const
{
    return itemOf(this, "HelpHelp");
}

MenuItem *Window1::EditMenu() const
{
    return itemOf(this, "EditMenu");
}

MenuItem *Window1::EditSelectAll() const
{
    return itemOf(this, "EditSelectAll");
}

MenuItem *Window1::UntitledMenu0() const
{
    return itemOf(this, "UntitledMenu0");
}

MenuItem *Window1::EditClear() const
{
    return itemOf(this, "EditClear");
}

MenuItem *Window1::EditPaste() const
{
    return itemOf(this, "EditPaste");
}

MenuItem *Window1::EditCopy() const
{
    return itemOf(this, "EditCopy");
}

MenuItem *Window1::EditCut() const
{
    return itemOf(this, "EditCut");
}

MenuItem *Window1::UntitledMenu1() const
{
    return itemOf(this, "UntitledMenu1");
}

MenuItem *Window1::EditUndo() const
{
    return itemOf(this, "EditUndo");
}

MenuItem *Window1::FileMenu() const
{
    return itemOf(this, "FileMenu");
}

framework::QuitMenuItem *Window1::FileQuit() const
{
    return itemOf<framework::QuitMenuItem>(this, "FileQuit");
}
