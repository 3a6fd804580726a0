/*
 * Test desktop services that append each request to a public list and answer from the fields a
 * test has set beforehand.
 */
#include "support/recording_desktop.h"

#include <QAction>
#include <QMenu>

void RecordingDesktop::MsgBox(const QString &text, const QString &details)
{
    messages.append(text);
    messageDetails.append(details);
    // The text and details are appended together, so their indexes line up, and before the
    // callback runs, so it already sees this message in the list.
    if (onMessage)
        onMessage(text);
}

std::optional<QString> RecordingDesktop::GetSaveFolderItem(const QString &fileTypeName,
                                                           const QString &proposedName)
{
    saveDialogs.append({fileTypeName, proposedName});
    return saveAnswer;
}

void RecordingDesktop::LaunchFolder(const QString &folderPath)
{
    launchedFolders.append(folderPath);
}

void RecordingDesktop::ShowURL(const QString &url)
{
    urls.append(url);
}

void RecordingDesktop::SetMouseCursor(framework::MouseCursor cursor)
{
    cursors.append(cursor);
}

QAction *RecordingDesktop::PopUpMenu(QMenu *menu, const QPoint &)
{
    QStringList captions;
    for (QAction *action : menu->actions())
        captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    popUpMenus.append(captions);
    return popUpAnswer ? popUpAnswer(menu) : nullptr;
}

RecordingDesktop &InstallRecordingDesktop()
{
    auto desktop = std::make_unique<RecordingDesktop>();
    // The reference is taken before ownership moves into the framework.
    RecordingDesktop &ref = *desktop;
    framework::desktop_services_testing::SetDesktop(std::move(desktop));
    return ref;
}
