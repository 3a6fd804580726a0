#pragma once

#include <functional>

// Start-up and program end. Main runs, in this fixed order: the framework's preparations, the
// file types, the application object with its menu bar, the Help-menu handlers, the main window,
// then the event loop, all inside one catch-all that reports an escaping exception once. Then
// the releases run in their fixed order and the exit value is returned.
int Main(int &argc, char **argv);

namespace startup_testing
{
struct StartupHooks {
    // Called with each step's name before the step runs; a test may throw from it.
    std::function<void(const char *step)> beforeStep;
    // Called with the name of each release at program end, in order.
    std::function<void(const char *release)> onRelease;
    // Called once the event loop runs (a test quits from here).
    std::function<void()> onEventLoop;
};

// Main, with a test's hooks.
int Main(int &argc, char **argv, const StartupHooks &hooks);
} // namespace startup_testing
