#include "framework/control_blocks.h"
#include "framework/edit_field.h"
#include "framework/pending_events.h"
#include "framework/push_button.h"
#include "framework/set_properties.h"
#include "framework/window.h"
#include "support/app_test_main.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>

using namespace framework;

namespace
{

QStringList g_log;

// A small window built the way the system's windows are, logging what happens to it.
class LoggingWindow : public Window
{
public:
    static constexpr const char *kClassName = "LoggingWindow.LoggingWindow";
    LoggingWindow() : Window(kClassName) {}

    void Button_Action(PushButton *) { g_log << "Button_Action"; }
    void Field_Open(EditField *) { g_log << "Field_Open"; }
    void Button_Open(PushButton *) { g_log << "Button_Open"; }

protected:
    void Layout() override
    {
        g_log << "Layout";
        SetProperties(this,
                      EncodePropertyBlock(WindowBlock(
                          {.width = 200, .height = 100, .title = "Log", .resizeable = true})));
    }
    void CreateControls() override
    {
        g_log << "CreateControls";
        CreateControl("EditField", "Field",
                      EncodePropertyBlock(EditFieldBlock({"Field", 10, 10, 100, 22, 0}, {})));
        BindEvents<LoggingWindow>(
            this, "Field", {{"Field", "Open", &MakeDelegate<&LoggingWindow::Field_Open>, "(  )"}});
        CreateControl(
            "PushButton", "Button",
            EncodePropertyBlock(PushButtonBlock({"Button", 10, 40, 80, 20, 1}, {.caption = "Go"})));
        BindEvents<LoggingWindow>(
            this, "Button",
            {{"Button", "Open", &MakeDelegate<&LoggingWindow::Button_Open>, "(  )"},
             {"Button", "Action", &MakeDelegate<&LoggingWindow::Button_Action>, "(  )"}});
        CreateControl("EditField", "Stretch",
                      EncodePropertyBlock(EditFieldBlock(
                          {"Stretch", 2, 70, 196, 28, 2, true, true, true, true}, {})));
        g_log << "CreateControls done";
    }
    void AddMenuHandlers() override { g_log << "AddMenuHandlers"; }
};

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_log.clear();
        qDeleteAll(Window::openWindows());
    }

    void constructionOrder()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        QCOMPARE(g_log, (QStringList{"Layout", "CreateControls", "CreateControls done",
                                     "Field_Open", "Button_Open", "AddMenuHandlers"}));
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Log"));
    }

    void singleInstance()
    {
        auto *first = ImplicitInstance<LoggingWindow>();
        g_log.clear();
        QCOMPARE(ImplicitInstance<LoggingWindow>(), first);
        QVERIFY(g_log.isEmpty()); // nothing built again
    }

    void closedWindowIsForgotten()
    {
        auto *first = ImplicitInstance<LoggingWindow>();
        QPointer<LoggingWindow> guard(first);
        QVERIFY(first->close());
        QVERIFY(Window::GetImplicitWindow(LoggingWindow::kClassName) == nullptr);
        QTRY_VERIFY(guard.isNull());
        g_log.clear();
        auto *second = ImplicitInstance<LoggingWindow>();
        QCOMPARE(Window::openWindows(), QList<Window *>{second});
        QCOMPARE(g_log.first(), QString("Layout")); // a new window, built from the beginning
    }

    void controlsByName()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        QCOMPARE(window->ControlByName("Field")->objectName(), QString("Field"));
        QVERIFY_THROWS_EXCEPTION(NilObjectException, window->ControlByName("Missing"));
        QVERIFY_THROWS_EXCEPTION(IllegalCastException, window->ControlAs<PushButton>("Field"));
    }

    void boundEventReachesHandlerAndUnboundReachesNone()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        g_log.clear();
        window->ControlAs<PushButton>("Button")->click();
        QCOMPARE(g_log, QStringList{"Button_Action"});
        QVERIFY(window->ControlAs<EditField>("Field")->raiseVoidEvent(QStringLiteral("Open")));
        QVERIFY(!window->ControlAs<EditField>("Stretch")->raiseVoidEvent(QStringLiteral("Open")));
        QCOMPARE(g_log, (QStringList{"Button_Action", "Field_Open"}));
    }

    void bindingChecksEventAndSignature()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        auto *button = window->ControlAs<PushButton>("Button");
        QVERIFY_THROWS_EXCEPTION(IllegalCastException,
                                 button->InstallEventHandler("Action", "( Int32 )", {}));
        QVERIFY_THROWS_EXCEPTION(NilObjectException, button->InstallEventHandler(
                                                         "KeyDown", "( String ) as Boolean", {}));
    }

    void lockedControlFollowsTheEdges()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        auto *stretch = window->ControlByName("Stretch");
        QCOMPARE(stretch->geometry(), QRect(2, 70, 196, 28));
        window->content()->resize(300, 160);
        QCOMPARE(stretch->geometry(), QRect(2, 70, 296, 88));
        QCOMPARE(window->ControlByName("Button")->geometry(), QRect(10, 40, 80, 20));
    }

    void frontmostWindowHandlerBeforeApplication()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window);
        MenuItem *help = instance::MenuBar1()->Child("HelpMenu")->Child("HelpHelp");
        instance::App()->AddMenuHandler("HelpHelp", [] {
            g_log << "app";
            return true;
        });
        window->AddMenuHandler("HelpHelp", [] {
            g_log << "window";
            return true;
        });
        g_log.clear();
        help->action()->trigger();
        window->close();
        QTRY_VERIFY(QApplication::activeWindow() != window);
        help->action()->trigger();
        QCOMPARE(g_log, (QStringList{"window", "app"}));
    }

    void itemsWithHandlersAreEnabled()
    {
        MenuItem *about = instance::MenuBar1()->Child("HelpMenu")->Child("HelpAboutLumivuEnabler");
        instance::App()->EnableMenuItems();
        QVERIFY(!about->action()->isEnabled());
        instance::App()->AddMenuHandler("HelpAboutLumivuEnabler", [] { return true; });
        QVERIFY(about->action()->isEnabled());
        MenuItem *quit = instance::MenuBar1()->Child("FileMenu")->Child("FileQuit");
        QVERIFY(quit->action()->isEnabled());
    }

    void editItemsActOnTheFocusedField()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window);
        auto *field = window->ControlAs<EditField>("Field");
        field->SetText("photos");
        field->SetFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());
        MenuItem *edit = instance::MenuBar1()->Child("EditMenu");
        edit->Child("EditSelectAll")->action()->trigger();
        QCOMPARE(field->lineEdit()->selectedText(), QString("photos"));
        edit->Child("EditClear")->action()->trigger();
        QCOMPARE(field->Text(), QString());
        edit->Child("EditUndo")->action()->trigger();
        QCOMPARE(field->Text(), QString("photos"));
    }

    void pendingEventPassIsCheap()
    {
        const long long callsBefore = BackgroundTaskCalls();
        const long long runsBefore = BackgroundTaskRuns();
        for (int i = 0; i < 100000; ++i)
            RuntimeBackgroundTask();
        QCOMPARE(BackgroundTaskCalls() - callsBefore, 100000);
        // The event loop runs only now and then, not once per call.
        QVERIFY(BackgroundTaskRuns() - runsBefore < 1000);
    }

    void pendingEventPassRunsQueuedEvents()
    {
        bool ran = false;
        QMetaObject::invokeMethod(
            qApp, [&] { ran = true; }, Qt::QueuedConnection);
        QTest::qWait(10);
        QVERIFY(ran);
        ran = false;
        QMetaObject::invokeMethod(
            qApp, [&] { ran = true; }, Qt::QueuedConnection);
        QElapsedTimer timer;
        timer.start();
        while (!ran && timer.elapsed() < 1000)
            RuntimeBackgroundTask();
        QVERIFY(ran);
    }
};

LUMIVU_APP_TEST_MAIN(TestWindow)
#include "tst_window.moc"
