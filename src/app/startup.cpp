#include "app/startup.h"

#include "app/app.h"
#include "app/file_types.h"
#include "app/help_menu.h"
#include "app/menu_bar.h"
#include "framework/runtime_exception.h"
#include "framework/unhandled_exception.h"
#include "framework/window.h"
#include "info_windows/about_pictures.h"
#include "main_window/window1.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace
{

// Whether a window can be shown at all. Qt ends the process when it cannot reach a display,
// so on X11 and Wayland without either one (and no platform chosen) no window is attempted.
bool DisplayAvailable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

class Startup
{
public:
    Startup(int &argc, char **argv, const startup_testing::StartupHooks &hooks)
        : m_argc(argc), m_argv(argv), m_hooks(hooks)
    {
    }

    int run()
    {
        _Main();
        finalize();
        return RuntimeExit();
    }

private:
    void step(const char *name, const std::function<void()> &body = {})
    {
        if (m_hooks.beforeStep)
            m_hooks.beforeStep(name);
        if (body)
            body();
    }

    void _Main()
    {
        try {
            // Binding the external classes and the regular-expression entry points has no
            // counterpart on Qt: the two steps keep their place in the order and do nothing.
            step("_RuntimeInitExternalClasses");
            step("_InitPluginEntrypoints");
            step("_InitFileTypes", [] { FileTypes1::_Initialize(); });
            step("_NewAppInstance", [this] { _NewAppInstance(); });
            step("_ApplicationAddMenuHandlers", [] { _ApplicationAddMenuHandlers(); });
            step("_MakeDefaultView", [] { _MakeDefaultView(); });
            step("_RuntimeRun", [this] { _RuntimeRun(); });
        } catch (...) {
            report(framework::DescribeCurrentException());
        }
    }

    void _NewAppInstance()
    {
        m_app = new App(m_argc, m_argv);
        m_app->SetMenuBar(instance::MenuBar1());
        framework::RegisterAppObject(m_app);
    }

    static void _MakeDefaultView()
    {
        Window1 *window = instance::Window1();
        // Closing the main window ends the application the way Quit does.
        QObject::connect(window, &framework::Window::closed, qApp, &QCoreApplication::quit);
    }

    void _RuntimeRun()
    {
        if (m_hooks.onEventLoop)
            QTimer::singleShot(0, m_app, m_hooks.onEventLoop);
        m_exitValue = m_app->exec();
        if (m_app->exceptionReported())
            m_exitValue = 1;
    }

    void report(const QString &description)
    {
        m_exitValue = 1;
        if (m_app != nullptr && m_app->exceptionReported())
            return;
        // A failure before the application object exists still reaches the user as a
        // message window: a plain application is made just for the report. The terminal gets
        // the report first, as making that application ends the process where a display is
        // named but cannot be reached.
        framework::ReportUnhandledExceptionOnTerminal(description);
        std::unique_ptr<QApplication> reportApplication;
        if (QCoreApplication::instance() == nullptr && DisplayAvailable())
            reportApplication = std::make_unique<QApplication>(m_argc, m_argv);
        framework::ShowUnhandledException(description);
    }

    void release(const char *name, const std::function<void()> &body)
    {
        body();
        if (m_hooks.onRelease)
            m_hooks.onRelease(name);
    }

    void finalize()
    {
        release("AboutMask", [] { ReleaseAboutMask(); });
        release("AboutIcon", [] { ReleaseAboutIcon(); });
        release("MwTarvexHzMdMask", [] { ReleaseMwTarvexHzMdMask(); });
        release("MwTarvexHzMd", [] { ReleaseMwTarvexHzMd(); });
        release("windows", [] {
            const QList<framework::Window *> windows = framework::Window::openWindows();
            qDeleteAll(windows);
        });
        release("MenuBar1", [] { instance::ReleaseMenuBar1(); });
        release("FileTypes1.prss", [] { FileTypes1::ReleaseRss(); });
        release("FileTypes1.phtml", [] { FileTypes1::ReleaseHtml(); });
    }

    int RuntimeExit()
    {
        framework::RegisterAppObject(nullptr);
        delete m_app;
        m_app = nullptr;
        return m_exitValue;
    }

    int &m_argc;
    char **m_argv;
    const startup_testing::StartupHooks &m_hooks;
    App *m_app = nullptr;
    int m_exitValue = 0;
};

} // namespace

int Main(int &argc, char **argv)
{
    return startup_testing::Main(argc, argv, {});
}

namespace startup_testing
{
int Main(int &argc, char **argv, const StartupHooks &hooks)
{
    return Startup(argc, argv, hooks).run();
}
} // namespace startup_testing
