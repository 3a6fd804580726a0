#include "app/app.h"
#include "app/file_types.h"
#include "app/menu_bar.h"
#include "app/startup.h"
#include "framework/runtime_exception.h"
#include "main_window/window1.h"
#include "support/recording_desktop.h"

#include <QAction>
#include <QTest>
#include <QTimer>

namespace
{

const QStringList kSteps{
    "_RuntimeInitExternalClasses", "_InitPluginEntrypoints", "_InitFileTypes", "_NewAppInstance",
    "_ApplicationAddMenuHandlers", "_MakeDefaultView",       "_RuntimeRun"};
const QStringList kReleases{"AboutMask", "AboutIcon", "MwTarvexHzMdMask", "MwTarvexHzMd",
                            "windows",   "MenuBar1",  "FileTypes1.prss",  "FileTypes1.phtml"};

struct Run {
    QStringList steps;
    QStringList releases;
    bool loopRan = false;
    int exitValue = -1;
};

void chooseQuit()
{
    instance::MenuBar1()->Child("FileMenu")->Child("FileQuit")->action()->trigger();
}

Run runProgram(const QString &failAt, std::function<void()> inLoop = chooseQuit)
{
    Run run;
    StartupHooks hooks;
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
    static int argc = 1;
    static char name[] = "lumivu-enabler";
    static char *argv[] = {name, nullptr};
    run.exitValue = Main(argc, argv, hooks);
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
        const Run run = runProgram(QString());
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
        for (int i = 2; i <= 5; ++i)
            QTest::newRow(qPrintable(kSteps[i])) << kSteps[i];
    }
    void exceptionInAStepIsReportedOnce()
    {
        QFETCH(QString, step);
        const Run run = runProgram(step);
        QCOMPARE(run.steps, kSteps.mid(0, kSteps.indexOf(step) + 1));
        QVERIFY(!run.loopRan);
        QCOMPARE(m_desktop->messages.size(), 1);
        QVERIFY(m_desktop->messages[0].contains("NilObjectException"));
        QVERIFY(m_desktop->messages[0].contains(step));
        QCOMPARE(run.releases, kReleases);
        QCOMPARE(run.exitValue, 1);
    }

    void exceptionLeavingTheEventLoopEndsTheRunAfterOneReport()
    {
        int handlerRuns = 0;
        const Run run = runProgram(QString(), [&] {
            for (int i = 0; i < 2; ++i)
                QTimer::singleShot(0, [&] {
                    ++handlerRuns;
                    throw framework::NilObjectException("escaped a handler");
                });
        });
        QCOMPARE(run.steps, kSteps);
        QVERIFY(handlerRuns >= 1);
        QCOMPARE(m_desktop->messages.size(), 1);
        QVERIFY(m_desktop->messages[0].contains("escaped a handler"));
        QCOMPARE(run.releases, kReleases);
        QCOMPARE(run.exitValue, 1);
    }

    void mainWindowGetsTheApplicationsMenuBar()
    {
        bool sameBar = false;
        bool barBeforeWindow = false;
        StartupHooks hooks;
        hooks.beforeStep = [&](const char *step) {
            if (QByteArray(step) == "_MakeDefaultView")
                barBeforeWindow = instance::App()->MenuBar() == instance::MenuBar1() &&
                                  framework::Window::openWindows().isEmpty();
        };
        hooks.onEventLoop = [&] {
            sameBar = instance::Window1()->menuBarItem() == instance::App()->MenuBar();
            chooseQuit();
        };
        static int argc = 1;
        static char name[] = "lumivu-enabler";
        static char *argv[] = {name, nullptr};
        QCOMPARE(Main(argc, argv, hooks), 0);
        QVERIFY(barBeforeWindow);
        QVERIFY(sameBar);
    }

    void closingTheMainWindowQuits()
    {
        const Run run = runProgram(QString(), [] { instance::Window1()->close(); });
        QCOMPARE(run.releases, kReleases);
        QCOMPARE(run.exitValue, 0);
    }

private:
    RecordingDesktop *m_desktop = nullptr;
};

QTEST_APPLESS_MAIN(TestStartup)
#include "tst_startup.moc"
