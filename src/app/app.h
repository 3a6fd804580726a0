#pragma once

#include "framework/application.h"

// The application object: created once at start-up, registered with the framework, and
// reached through instance::App(). Its version data come from the build.
class App : public framework::Application
{
    Q_OBJECT
public:
    App(int &argc, char **argv);

    // The Help menu's commands. Each shows its window's single instance (the About box with its
    // credits, the Help window) and reports the command as handled.
    bool _HelpAboutLumivuEnabler_Action();
    bool _HelpHelp_Action();
};

namespace instance
{
// The registered application object; raises NilObjectException when there is none.
::App *App();
} // namespace instance
