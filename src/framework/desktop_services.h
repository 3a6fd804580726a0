#pragma once

#include <QPoint>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMessageBox;
class QWidget;

namespace framework
{

enum class MouseCursor { Arrow, Watch };

// The name messages carry in their title bar (the application's; a blank until it is set).
QString MessageTitle();
void SetMessageTitle(const QString &title);

// Everything that leaves the application's own windows: modal messages and dialogs, the file
// manager, the browser, pop-up menus and the application-wide cursor. Tests replace it with a
// recording fake so that nothing blocks or opens a real window.
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    // A modal message, shown as plain text; returns when the user has dismissed it. Details, when
    // given, can be shown below the message and scrolled, so a long list never makes the message
    // taller than the screen.
    virtual void MsgBox(const QString &text, const QString &details = QString()) = 0;
    // The save dialog filtered to the registered file type of that name, proposing a file
    // name; the chosen path, or nullopt when the user cancelled.
    virtual std::optional<QString> GetSaveFolderItem(const QString &fileTypeName,
                                                     const QString &proposedName) = 0;
    // Opens a folder in the file manager.
    virtual void LaunchFolder(const QString &folderPath) = 0;
    // Opens a web address in the browser.
    virtual void ShowURL(const QString &url) = 0;
    virtual void SetMouseCursor(MouseCursor cursor) = 0;
    // Pops a menu up at a global position; the chosen action, or nullptr.
    virtual QAction *PopUpMenu(QMenu *menu, const QPoint &globalPos) = 0;
};

// The services in use (the Qt ones unless a test installed others).
DesktopServices &Desktop();

namespace desktop_services_testing
{
// Installs `services`; returns the ones it replaces.
std::unique_ptr<DesktopServices> SetDesktop(std::unique_ptr<DesktopServices> services);
} // namespace desktop_services_testing

// The message box MsgBox shows: the application's title, the text as plain text, the details
// (when there are any) behind the box's own button that shows them in a scrolling field.
std::unique_ptr<QMessageBox> NewMessageBox(const QString &text, const QString &details,
                                           QWidget *parent);

// The real services, on Qt's dialogs, QDesktopServices and the override cursor.
class QtDesktopServices : public DesktopServices
{
public:
    void MsgBox(const QString &text, const QString &details = QString()) override;
    std::optional<QString> GetSaveFolderItem(const QString &fileTypeName,
                                             const QString &proposedName) override;
    void LaunchFolder(const QString &folderPath) override;
    void ShowURL(const QString &url) override;
    void SetMouseCursor(MouseCursor cursor) override;
    QAction *PopUpMenu(QMenu *menu, const QPoint &globalPos) override;

private:
    bool m_busy = false;
};

} // namespace framework
