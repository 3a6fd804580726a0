/*
 * Tests how the framework builds windows and keeps each one as a single implicit instance. It also
 * covers how controls are found by name, bound to handlers and laid out, and how menu items and
 * the pending-event pass behave. LoggingWindow writes each building step and handler call into
 * g_log, so tests can compare the exact order of events. BindingWindow takes its only binding from
 * g_binding, which a test must set before the window is built. Before each test, init clears the
 * log and deletes every open window, so ImplicitInstance always builds a fresh window.
 */
#include "framework/canvas.h"
#include "framework/control_blocks.h"
#include "framework/edit_field.h"
#include "framework/group_box.h"
#include "framework/listbox.h"
#include "framework/pending_events.h"
#include "framework/push_button.h"
#include "framework/set_properties.h"
#include "framework/static_text.h"
#include "framework/window.h"
#include "support/app_test_main.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>

using namespace framework;

// Registers EventBinding with the meta-type system so it can serve as a QTest data column in
// bindingsThatDoNotBindAreRefused_data.
Q_DECLARE_METATYPE(framework::EventBinding)

namespace
{

// Shared record of building steps and handler calls; init clears it before each test, and tests
// clear it again when they want to compare only what follows.
QStringList g_log;

// A small window built the way the system's windows are, logging what happens to it.
class LoggingWindow : public Window
{
public:
    // Passed to Window as the class name; tests use it to look up the implicit instance through
    // Window::GetImplicitWindow.
    static constexpr const char *kClassName = "LoggingWindow.LoggingWindow";
    LoggingWindow() : Window(kClassName) {}

    // Each handler only appends its own name, so g_log shows which bindings were invoked and in
    // what order.
    void Button_Action(PushButton *) { g_log << "Button_Action"; }
    void Field_Open(EditField *) { g_log << "Field_Open"; }
    void Button_Open(PushButton *) { g_log << "Button_Open"; }

protected:
    // Runs before CreateControls, as constructionOrder expects; it sizes the window to 200 by 100,
    // titles it and makes it resizeable.
    void Layout() override
    {
        g_log << "Layout";
        SetProperties(this, WindowBlock({{prop::Width, 200},
                                         {prop::Height, 100},
                                         {prop::Title, "Log"},
                                         {prop::Resizeable, true}}));
    }
    void CreateControls() override
    {
        g_log << "CreateControls";
        // Each declaration starts with a name and a left, top, width, height rectangle. Stretch's
        // four trailing trues lock it to the edges, as lockedControlFollowsTheEdges shows. The
        // bindings table links a control name and an event name to a member handler; Stretch has
        // no row, so its Open event reaches no handler.
        CreateDeclaredControls(
            {Declare<EditField>({"Field", 10, 10, 100, 22, 0}),
             Declare<PushButton>({"Button", 10, 40, 80, 20, 1}, {{prop::Caption, "Go"}}),
             Declare<EditField>({"Stretch", 2, 70, 196, 28, 2, true, true, true, true})},
            {{"Field", "Open", Handler<&LoggingWindow::Field_Open>},
             {"Button", "Open", Handler<&LoggingWindow::Button_Open>},
             {"Button", "Action", Handler<&LoggingWindow::Button_Action>}});
        g_log << "CreateControls done";
    }
    void AddMenuHandlers() override { g_log << "AddMenuHandlers"; }
};

// A window of a field, a button and a list whose one binding is the test's.
EventBinding g_binding;
// Builds three controls with g_binding as its only binding, so each data row of
// bindingsThatDoNotBindAreRefused tries exactly one binding against them.
class BindingWindow : public Window
{
public:
    static constexpr const char *kClassName = "BindingWindow.BindingWindow";
    BindingWindow() : Window(kClassName) {}

    void Button_Action(PushButton *) {}
    void Field_Open(EditField *) {}
    // Handlers with the List's MouseDown and KeyDown signatures, used to bind a handler to an
    // event whose signature differs from it.
    bool List_MouseDown(Listbox *, int, int) { return false; }
    bool List_KeyDown(Listbox *, QString) { return false; }

protected:
    void CreateControls() override
    {
        CreateDeclaredControls({Declare<EditField>({"Field", 10, 10, 100, 22, 0}),
                                Declare<PushButton>({"Button", 10, 40, 80, 20, 1}),
                                Declare<Listbox>({"List", 10, 70, 80, 20, 2})},
                               {g_binding});
        // Reached only when the binding fitted; a refused binding throws out of
        // CreateDeclaredControls before this line.
        g_log << "bound";
    }
};

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT
private slots:
    // Deleting every open window here means ImplicitInstance builds anew rather than returning a
    // window left over from an earlier test.
    void init()
    {
        g_log.clear();
        qDeleteAll(Window::openWindows());
    }

    void constructionOrder()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        // Layout comes before the controls. The bound Open events fire only after CreateControls
        // returns, in declaration order, and before AddMenuHandlers. Stretch's Open has no
        // handler, so it logs nothing.
        QCOMPARE(g_log, (QStringList{"Layout", "CreateControls", "CreateControls done",
                                     "Field_Open", "Button_Open", "AddMenuHandlers"}));
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Log"));
    }

    void singleInstance()
    {
        auto *first = ImplicitInstance<LoggingWindow>();
        g_log.clear();
        // A second call returns the same window without running Layout or CreateControls again.
        QCOMPARE(ImplicitInstance<LoggingWindow>(), first);
        QVERIFY(g_log.isEmpty()); // nothing built again
    }

    void closedWindowIsForgotten()
    {
        auto *first = ImplicitInstance<LoggingWindow>();
        QPointer<LoggingWindow> guard(first);
        QVERIFY(first->close());
        // Closing removes the window from the implicit lookup at once, while deletion happens
        // later, hence the QTRY_VERIFY on the guard.
        QVERIFY(Window::GetImplicitWindow(LoggingWindow::kClassName) == nullptr);
        QTRY_VERIFY(guard.isNull());
        g_log.clear();
        auto *second = ImplicitInstance<LoggingWindow>();
        // Only the new window is open, so the closed one was not reused.
        QCOMPARE(Window::openWindows(), QList<Window *>{second});
        QCOMPARE(g_log.first(), QString("Layout")); // a new window, built from the beginning
    }

    void controlsByName()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        QCOMPARE(window->ControlByName("Field")->objectName(), QString("Field"));
        // An unknown name throws NilObjectException rather than returning null; asking for a
        // control as the wrong class throws IllegalCastException.
        QVERIFY_THROWS_EXCEPTION(NilObjectException, window->ControlByName("Missing"));
        QVERIFY_THROWS_EXCEPTION(IllegalCastException, window->ControlAs<PushButton>("Field"));
    }

    void boundEventReachesHandlerAndUnboundReachesNone()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        g_log.clear();
        // click raises the button's Action event through its binding.
        window->ControlAs<PushButton>("Button")->click();
        QCOMPARE(g_log, QStringList{"Button_Action"});
        // raiseEvent reports whether a handler took the event: true for the bound Field, false for
        // Stretch, which has no binding.
        QVERIFY(window->ControlAs<EditField>("Field")->raiseEvent(Control::Open));
        QVERIFY(!window->ControlAs<EditField>("Stretch")->raiseEvent(Control::Open));
        QCOMPARE(g_log, (QStringList{"Button_Action", "Field_Open"}));
    }

    void bindingChecksEventAndSignature()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        auto *button = window->ControlAs<PushButton>("Button");
        // Installing compares the signature text with the event's. Action takes no arguments, so
        // "( Int32 )" is refused as a cast error; PushButton declares no KeyDown at all, so that
        // event name is refused as nil.
        QVERIFY_THROWS_EXCEPTION(IllegalCastException,
                                 button->InstallEventHandler("Action", "( Int32 )", {}));
        QVERIFY_THROWS_EXCEPTION(NilObjectException, button->InstallEventHandler(
                                                         "KeyDown", "( String ) as Boolean", {}));
    }

    // Every row of a window's bindings binds, or the window is not made: the exception names the
    // control, the event or the signature that does not fit.
    void bindingsThatDoNotBindAreRefused_data()
    {
        QTest::addColumn<EventBinding>("binding");
        QTest::addColumn<QString>("exception");
        QTest::addColumn<QString>("message");
        QTest::newRow("misspelt control")
            << EventBinding{"Buton", "Action", Handler<&BindingWindow::Button_Action>}
            << "NilObjectException"
            << "no control named Buton in BindingWindow.BindingWindow for the Action binding";
        // Control names match case-sensitively: "button" is not found even though "Button" exists.
        QTest::newRow("control in another case")
            << EventBinding{"button", "Action", Handler<&BindingWindow::Button_Action>}
            << "NilObjectException"
            << "no control named button in BindingWindow.BindingWindow for the Action binding";
        QTest::newRow("misspelt event")
            << EventBinding{"Button", "Acton", Handler<&BindingWindow::Button_Action>}
            << "NilObjectException"
            << "PushButton Button has no event Acton";
        QTest::newRow("event of another class")
            << EventBinding{"Field", "Action", Handler<&BindingWindow::Field_Open>}
            << "NilObjectException"
            << "EditField Field has no event Action";
        // The handler's signature is rendered as the same kind of text as the event's declared one
        // and compared; the message gives the event's text first and the handler's second.
        QTest::newRow("handler of another event's signature")
            << EventBinding{"List", "KeyDown", Handler<&BindingWindow::List_MouseDown>}
            << "IllegalCastException"
            << "Listbox List.KeyDown has the signature \"( String ) as Boolean\", not \"( "
               "Int32, Int32 ) as Boolean\"";
        // An event without arguments has the signature "(  )", with two spaces.
        QTest::newRow("handler without the event's arguments")
            << EventBinding{"List", "Open", Handler<&BindingWindow::List_KeyDown>}
            << "IllegalCastException"
            << "Listbox List.Open has the signature \"(  )\", not \"( String ) as Boolean\"";
        // The argument lists agree here; the refusal comes from the handler taking an EditField
        // while the control is a PushButton.
        QTest::newRow("handler of another control class")
            << EventBinding{"Button", "Open", Handler<&BindingWindow::Field_Open>}
            << "IllegalCastException"
            << "the Open handler of Button in BindingWindow.BindingWindow takes another class of "
               "control than PushButton";
    }
    // Building the window with the row's binding must throw. Both the exception class and the end
    // of its message must match, and "bound" must never be logged.
    void bindingsThatDoNotBindAreRefused()
    {
        QFETCH(EventBinding, binding);
        QFETCH(QString, exception);
        QFETCH(QString, message);
        g_binding = binding;
        try {
            ImplicitInstance<BindingWindow>();
            QFAIL("the window was made");
        } catch (const RuntimeException &error) {
            QCOMPARE(QString::fromLatin1(error.className()), exception);
            // Only the tail is compared, so any prefix the exception puts before the message does
            // not matter.
            QVERIFY2(QString::fromUtf8(error.what()).endsWith(message), error.what());
        }
        QVERIFY(!g_log.contains("bound"));
    }

    // With a matching handler the window is built, and only the event named in the binding gets a
    // handler.
    void aBindingThatFitsBinds()
    {
        g_binding = {"List", "KeyDown", Handler<&BindingWindow::List_KeyDown>};
        auto *window = ImplicitInstance<BindingWindow>();
        QCOMPARE(g_log, QStringList{"bound"});
        QVERIFY(window->ControlAs<Listbox>("List")->hasHandler("KeyDown"));
        QVERIFY(!window->ControlAs<Listbox>("List")->hasHandler("MouseDown"));
    }

    // The events each control class raises, with the signature texts their bindings name.
    void declaredEvents_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("events");
        // Text for an event with no arguments; other signatures list argument type names between
        // "( " and " )", followed by " as Boolean" when the event returns one.
        const QString none = "(  )";
        QTest::newRow("GroupBox") << "GroupBox" << QStringList{"Open " + none};
        QTest::newRow("StaticText") << "StaticText" << QStringList{"Open " + none};
        QTest::newRow("EditField") << "EditField" << QStringList{"Open " + none};
        QTest::newRow("PushButton")
            << "PushButton" << QStringList{"Open " + none, "Action " + none};
        QTest::newRow("Canvas") << "Canvas"
                                << QStringList{"Open " + none, "Paint ( Graphics )",
                                               "MouseDown ( Int32, Int32 ) as Boolean"};
        QTest::newRow("Listbox") << "Listbox"
                                 << QStringList{
                                        "Open " + none,
                                        "KeyDown ( String ) as Boolean",
                                        "CellBackgroundPaint ( Graphics, Int32, Int32 ) as Boolean",
                                        "DropObject ( DragItem, Int32 )",
                                        "ConstructContextualMenu ( MenuItem, Int32, Int32 ) as "
                                        "Boolean",
                                        "ContextualMenuAction ( MenuItem ) as Boolean",
                                        "MouseDown ( Int32, Int32 ) as Boolean",
                                        "CellClick ( Int32, Int32, Int32, Int32 ) as Boolean"};
    }
    void declaredEvents()
    {
        QFETCH(QString, className);
        QFETCH(QStringList, events);
        // Builds the control class named by the row. Any other name falls back to Listbox, and the
        // className comparison below then catches a wrong row.
        const auto make = [&]() -> RectControl * {
            if (className == "GroupBox")
                return new GroupBox;
            if (className == "StaticText")
                return new StaticText;
            if (className == "EditField")
                return new EditField;
            if (className == "PushButton")
                return new PushButton;
            if (className == "Canvas")
                return new Canvas;
            return new Listbox;
        };
        const std::unique_ptr<RectControl> control(make());
        QCOMPARE(QString::fromLatin1(control->className()), className);
        QStringList declared;
        for (const EventDeclaration &event : control->declaredEvents())
            declared << QLatin1StringView(event.name) + u' ' + event.signature;
        QCOMPARE(declared, events);
    }

    void lockedControlFollowsTheEdges()
    {
        auto *window = ImplicitInstance<LoggingWindow>();
        auto *stretch = window->ControlByName("Stretch");
        QCOMPARE(stretch->geometry(), QRect(2, 70, 196, 28));
        // The content grows from 200 by 100 to 300 by 160. Stretch keeps its 2-pixel margins on
        // all four sides, giving a width of 300-2-2=296 and a height of 160-70-2=88. The Button is
        // not locked, so its geometry stays put.
        window->content()->resize(300, 160);
        QCOMPARE(stretch->geometry(), QRect(2, 70, 296, 88));
        QCOMPARE(window->ControlByName("Button")->geometry(), QRect(10, 40, 80, 20));
    }

    // While the window is frontmost, its handler is consulted first. The first trigger logs only
    // "window", so the application's handler was not reached. Once the window is closed and no
    // longer active, the same item falls through to the application's handler.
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
        // Enablement follows whether a handler exists. About stays disabled after EnableMenuItems,
        // then is enabled as soon as the application gets a handler for it, without another
        // EnableMenuItems call. Quit is enabled without any handler added in this test.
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
        // The Edit items act on the focused line edit: Select All selects the whole text, Clear
        // empties it, and Undo brings the text back, so Clear can be undone.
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
        // RuntimeBackgroundTask counts every call but runs the event loop only on some of them, so
        // 100000 calls must lead to fewer than 1000 runs.
        const long long callsBefore = pending_events_testing::BackgroundTaskCalls();
        const long long runsBefore = pending_events_testing::BackgroundTaskRuns();
        for (int i = 0; i < 100000; ++i)
            RuntimeBackgroundTask();
        QCOMPARE(pending_events_testing::BackgroundTaskCalls() - callsBefore, 100000);
        // The event loop runs only now and then, not once per call.
        QVERIFY(pending_events_testing::BackgroundTaskRuns() - runsBefore < 1000);
    }

    void pendingEventPassRunsQueuedEvents()
    {
        bool ran = false;
        // The first queued call is awaited with QTRY_VERIFY, so nothing earlier is left in the
        // queue. The second is then run only through RuntimeBackgroundTask in the loop below,
        // which must process it within a second.
        QMetaObject::invokeMethod(
            qApp, [&] { ran = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(ran);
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
