#include "app/app.h"

#include "framework/graphics.h"
#include "framework/resource_fork.h"
#include "framework/runtime_exception.h"
#include "info_windows/about_window.h"
#include "info_windows/help_window.h"
#include "lumivu_version.h"

#include <QIcon>
#include <QPixmap>

namespace
{
// The application icon among the application's pictures; the desktop entry installs the same one.
constexpr int kApplicationIconPicture = 169;
} // namespace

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
    // Every window shows the icon in its title bar and the task switcher. It comes straight from
    // the pictures built into the application, not through the replaceable resource getter.
    if (const auto icon = framework::AppResourceFork().GetPicture(kApplicationIconPicture))
        setWindowIcon(QIcon(QPixmap::fromImage(icon->image())));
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
    return framework::CheckNil(app, "application object");
}

} // namespace instance
