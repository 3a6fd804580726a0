#include "app/app.h"

#include "framework/runtime_exception.h"
#include "info_windows/about_window.h"
#include "info_windows/help_window.h"
#include "lumivu_version.h"

App::App(int &argc, char **argv) : framework::Application(argc, argv)
{
    setApplicationName(QStringLiteral("lumivu-enabler"));
    // No display name: the platform would add it to every window's title.
    SetTitle(QStringLiteral("Lumivu Enabler"));
    setApplicationVersion(QStringLiteral("%1.%2.%3")
                              .arg(lumivu::version::Major)
                              .arg(lumivu::version::Minor)
                              .arg(lumivu::version::Bug));
    setDesktopFileName(QStringLiteral("lumivu-enabler"));
    SetVersionData({lumivu::version::Major, lumivu::version::Minor, lumivu::version::Bug,
                    lumivu::version::StageCode, lumivu::version::NonRelease});
}

bool App::_HelpAboutLumivuEnabler_Action()
{
    instance::AboutWindow()->Show(true);
    return true;
}

bool App::_HelpHelp_Action()
{
    instance::winHelp()->Show();
    return true;
}

namespace instance
{

::App *App()
{
    auto *app = dynamic_cast<::App *>(framework::AppObject());
    return framework::checkNil(app, "application object");
}

} // namespace instance
