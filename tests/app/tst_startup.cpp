/*
 * Runs the whole program start-up through startup_testing::Main, using hooks that record each
 * step, each release and the start of the event loop, and that can throw at a chosen step. A
 * RecordingDesktop installed before each test collects message boxes, and StandardErrorCapture
 * collects terminal output, so a test can count how often a failure is reported in each place. The
 * runs cover a normal Quit, a failure in each step, the absence of a display, a display that
 * cannot be reached, exceptions leaving the event loop, the shared menu bar, window icons and
 * closing the main window.
 */
#include "app/app.h"
#include "app/file_types.h"
#include "app/menu_bar.h"
#include "app/startup.h"
#include "framework/runtime_exception.h"
#include "main_window/window1.h"
#include "support/recording_desktop.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The start-up steps in the order Main runs them; when a step fails, the recorded list ends with
// that step.
const QStringList kSteps{
    "_RuntimeInitExternalClasses", "_InitPluginEntrypoints", "_InitFileTypes", "_NewAppInstance",
    "_ApplicationAddMenuHandlers", "_MakeDefaultView",       "_RuntimeRun"};
// The release order expected after every kind of ending, whether a normal quit or a failure.
const QStringList kReleases{"AboutMask", "AboutIcon", "MwTarvexHzMdMask", "MwTarvexHzMd",
                            "windows",   "MenuBar1",  "FileTypes1.prss",  "FileTypes1.phtml"};

// Everything written to standard error while it lives.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        // If the temporary file cannot be opened, nothing is redirected and m_saved stays -1, so
        // restore does nothing.
        if (!m_file.open())
            return;
        // Flushing first keeps output that was buffered before the redirect out of the file.
        fflush(stderr);
        // dup keeps a copy of the original descriptor so that restore can put it back; dup2 then
        // points descriptor 2 at the file.
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    QString text()
    {
        // Restores first, so everything written so far is flushed into the file and later output
        // goes to the terminal again; a second call finds nothing to restore and reads the same
        // contents.
        restore();
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void restore()
    {
        // An m_saved of -1 means there is nothing to restore, which lets both text and the
        // destructor call this.
        if (m_saved < 0)
            return;
        fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Sets an environment variable for its lifetime (unsets it for a null value).
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // A null QByteArray unsets the variable; an empty but non-null one sets it to the empty
        // string.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// What one run of Main recorded: the steps it entered, the releases in order, whether the event
// loop started, and Main's return value.
struct Run {
    QStringList steps;
    QStringList releases;
    bool loopRan = false;
    int exitValue = -1;
};

void ChooseQuit()
{
    // Chooses File > Quit through its action, the same path a user's click takes; this is what a
    // run does by default once the loop is running.
    instance::MenuBar1()->Child("FileMenu")->Child("FileQuit")->action()->trigger();
}

Run RunProgram(const QString &failAt, std::function<void()> inLoop = ChooseQuit)
{
    Run run;
    startup_testing::StartupHooks hooks;
    // The step is recorded before the throw, so a failing step is always the last entry in steps.
    // A null failAt matches no step, and the run goes through.
    hooks.beforeStep = [&](const char *step) {
        run.steps << QString::fromLatin1(step);
        if (failAt == QLatin1String(step))
            throw framework::NilObjectException(QStringLiteral("test failure in %1").arg(step));
    };
    hooks.onRelease = [&](const char *release) { run.releases << QString::fromLatin1(release); };
    hooks.onEventLoop = [&] {
        run.loopRan = true;
        inLoop();
    };
    // Static so that argc and argv outlive the call, because the application object keeps a
    // reference to argc.
    static int argc = 1;
    static char name[] = "lumivu-enabler";
    static char *argv[] = {name, nullptr};
    run.exitValue = startup_testing::Main(argc, argv, hooks);
    return run;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_desktop = &InstallRecordingDesktop(); }

    void quitRunsEveryStepAndReleasesInOrder()
    {
        const Run run = RunProgram(QString());
        QCOMPARE(run.steps, kSteps);
        QVERIFY(run.loopRan);
        QCOMPARE(run.releases, kReleases);
        QCOMPARE(run.exitValue, 0);
        QVERIFY(m_desktop->messages.isEmpty());
        QVERIFY(FileTypes1::prss == nullptr && FileTypes1::phtml == nullptr);
        QVERIFY(framework::GetAppObject() == nullptr);
    }

    void exceptionInAStepIsReportedOnce_data()
    {
        QTest::addColumn<QString>("step");
        // Adds rows for indices 2 to 5, _InitFileTypes through _MakeDefaultView; the first two
        // steps and _RuntimeRun get none.
        for (int i = 2; i <= 5; ++i)
            QTest::newRow(qPrintable(kSteps[i])) << kSteps[i];
    }
    void exceptionInAStepIsReportedOnce()
    {
        QFETCH(QString, step);
        // Whether a message window could be shown when the report came.
        bool windowsPossible = false;
        // The desktop records the message, and this also notes whether a QApplication existed at
        // that moment, since only a widget application can show a message window.
        m_desktop->onMessage = [&](const QString &) {
            windowsPossible = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
        };
        StandardErrorCapture standardError;
        const Run run = RunProgram(step);
        const QString terminal = standardError.text();
        // For example, a failure at _NewAppInstance (index 3) leaves four recorded steps.
        QCOMPARE(run.steps, kSteps.mid(0, kSteps.indexOf(step) + 1));
        QVERIFY(!run.loopRan);
        QCOMPARE(m_desktop->messages.size(), 1);
        QVERIFY(m_desktop->messages[0].contains("NilObjectException"));
        QVERIFY(m_desktop->messages[0].contains(step));
        QVERIFY(windowsPossible);
        // Exactly one line on the terminal and one message box: the same failure is reported once
        // in each place, not twice.
        QCOMPARE(terminal.count(QStringLiteral("test failure in %1").arg(step)), 1);
        QCOMPARE(run.releases, kReleases);
        QCOMPARE(run.exitValue, 1);
    }

    void withoutADisplayAnEarlyFailureIsReportedOnStandardErrorOnly()
    {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        // Qt would end the process if it tried to reach a display that is not there.
        const ScopedEnvironment platform("QT_QPA_PLATFORM", QByteArray());
        const ScopedEnvironment display("DISPLAY", QByteArray());
        const ScopedEnvironment wayland("WAYLAND_DISPLAY", QByteArray());
        StandardErrorCapture standardError;
        // There is no message box, because without a display there is no window to show one; the
        // report appears on standard error alone.
        const Run run = RunProgram("_InitFileTypes");
        QVERIFY(standardError.text().contains("test failure in _InitFileTypes"));
        QVERIFY(m_desktop->messages.isEmpty());
        QCOMPARE(run.releases, kReleases);
        QCOMPARE(run.exitValue, 1);
#else
        QSKIP("every platform here can show a window");
#endif
    }

    void unreachableDisplayStillGetsTheReportOnStandardError()
    {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        // Qt ends the process when a display is named but cannot be reached, so the run goes on
        // in a child process; the report must be on standard error before that.
        StandardErrorCapture standardError;
        const pid_t child = fork();
        if (child == 0) {
            // Qt's own end, not the test framework's report of it, and no test output.
            qInstallMessageHandler(nullptr);
            const int nowhere = open("/dev/null", O_WRONLY);
            dup2(nowhere, STDOUT_FILENO);
            qputenv("QT_QPA_PLATFORM", "xcb");
            // A display number that no server here has taken: no socket, no lock file.
            int number = 97;
            while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
                   QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                ++number;
            // For example, if display 97 has a socket or a lock file, the loop moves on to 98.
            qputenv("DISPLAY", ":" + QByteArray::number(number));
            qunsetenv("WAYLAND_DISPLAY");
            RunProgram("_InitFileTypes");
            // _exit skips the atexit handlers and stdio flushing the child inherited from the test
            // process, so if the run ever returns, the child ends without output of its own.
            _exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        // The child's exit status is not checked; what matters is that the report reached the
        // shared standard error once before Qt ended the process.
        QCOMPARE(waitpid(child, &status, 0), child);
        QCOMPARE(standardError.text().count("test failure in _InitFileTypes"), 1);
#else
        QSKIP("every platform here can show a window");
#endif
    }

    void exceptionLeavingTheEventLoopEndsTheRunAfterOneReport()
    {
        int handlerRuns = 0;
        StandardErrorCapture standardError;
        const Run run = RunProgram(QString(), [&] {
            // Two handlers throw. The first exception to escape ends the run, so the second may
            // never run, which is why the check below asks for at least one run.
            for (int i = 0; i < 2; ++i)
                QTimer::singleShot(0, [&] {
                    ++handlerRuns;
                    throw framework::NilObjectException("escaped a handler");
                });
        });
        QCOMPARE(run.steps, kSteps);
        QVERIFY(handlerRuns >= 1);
        // One message box even though two handlers were queued to throw.
        QCOMPARE(m_desktop->messages.size(), 1);
        QVERIFY(m_desktop->messages[0].contains("escaped a handler"));
        QCOMPARE(standardError.text().count("escaped a handler"), 1);
        QCOMPARE(run.releases, kReleases);
        QCOMPARE(run.exitValue, 1);
    }

    void mainWindowGetsTheApplicationsMenuBar()
    {
        bool sameBar = false;
        bool barBeforeWindow = false;
        startup_testing::StartupHooks hooks;
        hooks.beforeStep = [&](const char *step) {
            // Checked just before the main window is made: by then the application already holds
            // MenuBar1 and no window is open yet.
            if (QByteArray(step) == "_MakeDefaultView")
                barBeforeWindow = instance::App()->MenuBar() == instance::MenuBar1() &&
                                  framework::Window::openWindows().isEmpty();
        };
        hooks.onEventLoop = [&] {
            sameBar = instance::Window1()->menuBarItem() == instance::App()->MenuBar();
            ChooseQuit();
        };
        static int argc = 1;
        static char name[] = "lumivu-enabler";
        static char *argv[] = {name, nullptr};
        QCOMPARE(startup_testing::Main(argc, argv, hooks), 0);
        QVERIFY(barBeforeWindow);
        QVERIFY(sameBar);
    }

    // The picture the desktop entry installs is the one every window shows in its title bar and
    // the task switcher.
    void everyWindowShowsTheApplicationIcon_data()
    {
        QTest::addColumn<QString>("helpItem"); // the Help item that opens it; none: open at start
        QTest::addColumn<QByteArray>("windowClass");
        QTest::newRow("main window") << QString() << QByteArray("Window1");
        QTest::newRow("About box") << "HelpAboutLumivuEnabler" << QByteArray("AboutWindow");
        QTest::newRow("Help window") << "HelpHelp" << QByteArray("winHelp");
    }
    void everyWindowShowsTheApplicationIcon()
    {
        QFETCH(QString, helpItem);
        QFETCH(QByteArray, windowClass);
        // The reference picture; the icon is compared with it pixel by pixel after both are
        // converted to ARGB32.
        const QImage picture(QStringLiteral(":/pictures/169.png"));
        QVERIFY(!picture.isNull());
        // The pixmaps live only as long as the application: the windows' icons are read in the
        // event loop.
        QList<QImage> icons;
        const Run run = RunProgram(QString(), [&] {
            if (!helpItem.isEmpty())
                instance::MenuBar1()->Child("HelpMenu")->Child(helpItem)->action()->trigger();
            for (const framework::Window *window : framework::Window::openWindows()) {
                // Only visible windows of this row's class count, and exactly one must be found.
                if (!window->inherits(windowClass) || !window->isVisible())
                    continue;
                const QIcon icon = window->windowIcon();
                // A window without an icon adds a null image, so it still counts and then fails
                // the null check below.
                icons << (icon.isNull() ? QImage() : icon.pixmap(picture.size()).toImage());
            }
            ChooseQuit();
        });
        QCOMPARE(run.exitValue, 0);
        QCOMPARE(icons.size(), 1);
        QVERIFY(!icons[0].isNull());
        QCOMPARE(icons[0].convertToFormat(QImage::Format_ARGB32),
                 picture.convertToFormat(QImage::Format_ARGB32));
    }

    void closingTheMainWindowQuits()
    {
        // There is no ChooseQuit here: closing the main window alone must end the loop with 0 and
        // carry out every release.
        const Run run = RunProgram(QString(), [] { instance::Window1()->close(); });
        QCOMPARE(run.releases, kReleases);
        QCOMPARE(run.exitValue, 0);
    }

private:
    // Set anew before each test by init, so messages from one test never reach the next.
    RecordingDesktop *m_desktop = nullptr;
};

QTEST_APPLESS_MAIN(TestStartup)
#include "tst_startup.moc"
