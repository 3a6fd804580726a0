#include "app/help_menu.h"

#include "app/app.h"

namespace
{

// Binds the menu item of that name to a handler of the application object for the rest of the
// run; the framework then enables the item and runs the handler when it is chosen.
void BindToApp(const char *itemName, bool (App::*handler)())
{
    App *target = instance::App();
    instance::App()->AddMenuHandler(QString::fromLatin1(itemName),
                                    [target, handler] { return (target->*handler)(); });
}

} // namespace

void _ApplicationAddMenuHandlers()
{
    BindToApp("HelpAboutLumivuEnabler", &App::_HelpAboutLumivuEnabler_Action);
    BindToApp("HelpHelp", &App::_HelpHelp_Action);
}
