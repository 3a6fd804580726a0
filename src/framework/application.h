#pragma once

#include "framework/desktop_services.h"

#include <QApplication>
#include <QHash>
#include <QPointer>

#include <functional>

class QFocusEvent;
class QKeyEvent;

namespace framework
{

class MenuItem;

// The framework's application: holds the menu bar and the application's menu handlers,
// dispatches chosen menu items, supplies the version data, and turns an exception that escapes
// an event handler into one report and the end of the run (Qt does not let exceptions cross
// its event loop).
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void SetMenuBar(MenuItem *bar);
    MenuItem *MenuBar() const;

    void AddMenuHandler(const QString &itemName, std::function<bool()> handler);
    std::function<bool()> menuHandler(const QString &itemName) const;

    // Runs what choosing `item` means: the frontmost window's handler of its name, else the
    // application's, else the framework's own action (Quit, the Edit items on the edit target).
    void HandleMenuCommand(MenuItem *item);
    // Enables the bar's items that something would act on.
    void EnableMenuItems();

    // The text field the Edit items act on: the one that last had the focus, as long as the
    // focus has moved on only to a menu or out of the application, and it is shown in the
    // active window. nullptr when there is none.
    QWidget *EditTarget() const;

    void SetMouseCursor(MouseCursor cursor);

    // The name the application's messages carry in their title bar.
    QString Title() const;
    void SetTitle(const QString &title);

    struct VersionData {
        int major = 0, minor = 0, bug = 0, stageCode = 0, nonRelease = 0;
    };
    void SetVersionData(const VersionData &data) { m_version = data; }
    int MajorVersion() const { return m_version.major; }
    int MinorVersion() const { return m_version.minor; }
    int BugVersion() const { return m_version.bug; }
    int StageCode() const { return m_version.stageCode; }
    int NonReleaseVersion() const { return m_version.nonRelease; }

    // Reports an exception that escaped the system's code, once per run, and ends the run.
    void HandleEscapedException(const QString &description);
    bool exceptionReported() const { return m_exceptionReported; }

private:
    void connectItems(MenuItem *item);
    void followFocus(QWidget *now);
    bool keepSelectionForMenuBar(QObject *watched, QFocusEvent *event);
    bool routeEditKey(QObject *watched, QKeyEvent *event);
    void setEditTarget(QWidget *field);

    // Released at program end while the application lives on: the pointer must not outlive it.
    QPointer<MenuItem> m_menuBar;
    QHash<QString, std::function<bool()>> m_menuHandlers;
    QPointer<QWidget> m_editTarget;
    QList<QMetaObject::Connection> m_editTargetConnections;
    VersionData m_version;
    bool m_exceptionReported = false;
};

// The registered application object (nullptr before registration).
void RegisterAppObject(Application *application);
Application *GetAppObject();
// The registered application object; raises NilObjectException when there is none. The windows
// reach the application (its version numbers, its cursor) through this, not through the
// application's own class.
Application *AppObject();

} // namespace framework
