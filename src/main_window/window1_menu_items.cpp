#include "main_window/window1.h"

#include "framework/menu_item.h"

using framework::MenuItem;

namespace
{

// The item of that name anywhere in `item`'s tree, depth first.
MenuItem *findItem(MenuItem *item, const QString &name)
{
    if (item == nullptr || item->Name() == name)
        return item;
    for (int i = 0; i < item->Count(); ++i) {
        if (MenuItem *found = findItem(item->Item(i), name))
            return found;
    }
    return nullptr;
}

template <typename T = MenuItem> T *itemOf(const Window1 *window, const char *name)
{
    return qobject_cast<T *>(findItem(window->menuBarItem(), QString::fromLatin1(name)));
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
