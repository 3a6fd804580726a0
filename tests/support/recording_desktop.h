#pragma once

#include "framework/desktop_services.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// Desktop services that record what the application asked for and answer as a test says.
class RecordingDesktop : public framework::DesktopServices
{
public:
    struct SaveDialog {
        QString fileTypeName;
        QString proposedName;
    };

    QStringList messages;
    QStringList messageDetails; // one entry per message, empty when it had none
    QList<SaveDialog> saveDialogs;
    std::optional<QString> saveAnswer; // nullopt: the user cancels
    QStringList launchedFolders;
    QStringList urls;
    QList<framework::MouseCursor> cursors;
    QList<QStringList> popUpMenus;                  // the captions of each menu shown
    std::function<QAction *(QMenu *)> popUpAnswer;  // nullptr: nothing chosen
    std::function<void(const QString &)> onMessage; // runs while the message is "shown"

    void MsgBox(const QString &text, const QString &details = QString()) override;
    std::optional<QString> GetSaveFolderItem(const QString &fileTypeName,
                                             const QString &proposedName) override;
    void LaunchFolder(const QString &folderPath) override;
    void ShowURL(const QString &url) override;
    void SetMouseCursor(framework::MouseCursor cursor) override;
    QAction *PopUpMenu(QMenu *menu, const QPoint &globalPos) override;
};

// Installs a fresh recording desktop and returns it (owned by the framework).
RecordingDesktop &InstallRecordingDesktop();
