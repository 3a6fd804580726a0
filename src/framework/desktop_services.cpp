/*
 * Keeps the single process-wide DesktopServices, created on first use as the Qt implementation and
 * replaceable by tests, together with the title that every message box carries. Desktop() returns
 * whatever is installed at the moment of the call. The Qt implementation writes a message to
 * standard error when no widget application exists, and otherwise builds its box through
 * NewMessageBox. It treats the busy cursor as one on/off state, so override cursors never stack.
 */
#include "framework/desktop_services.h"

#include "framework/file_type.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>

namespace framework
{

namespace
{
std::unique_ptr<DesktopServices> &CurrentServices()
{
    // A function-local static, so the Qt services are built on the first call rather than at
    // program start.
    static std::unique_ptr<DesktopServices> services = std::make_unique<QtDesktopServices>();
    return services;
}

// A blank until the application names itself: an empty title would let the platform put its own.
QString &StoredMessageTitle()
{
    static QString title = QStringLiteral(" ");
    return title;
}
} // namespace

QString MessageTitle()
{
    return StoredMessageTitle();
}

void SetMessageTitle(const QString &title)
{
    StoredMessageTitle() = title;
}

DesktopServices &Desktop()
{
    return *CurrentServices();
}

namespace desktop_services_testing
{
std::unique_ptr<DesktopServices> SetDesktop(std::unique_ptr<DesktopServices> services)
{
    // The previous services are handed back rather than destroyed, so a test can reinstall them
    // when it finishes.
    std::unique_ptr<DesktopServices> previous = std::move(CurrentServices());
    CurrentServices() = std::move(services);
    return previous;
}
} // namespace desktop_services_testing

void QtDesktopServices::MsgBox(const QString &text, const QString &details)
{
    // The cast fails with no application at all and also with only a QCoreApplication or
    // QGuiApplication, since a message box needs widgets.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        // Before the application object exists there is nothing to show a window with.
        fprintf(stderr, "%s\n", qPrintable(text));
        if (!details.isEmpty())
            fprintf(stderr, "%s\n", qPrintable(details));
        return;
    }
    // The box is parented to the active window, which may be null, and is destroyed when the
    // returned unique_ptr goes out of scope after exec returns.
    NewMessageBox(text, details, QApplication::activeWindow())->exec();
}

std::unique_ptr<QMessageBox> NewMessageBox(const QString &text, const QString &details,
                                           QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, MessageTitle(), text,
                                             QMessageBox::Ok, parent);
    // Paths and names are shown as written, never read as markup or links.
    box->setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box->setDetailedText(details);
    return box;
}

std::optional<QString> QtDesktopServices::GetSaveFolderItem(const QString &fileTypeName,
                                                            const QString &proposedName)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList extensions = FileTypeRegistry::extensions(fileTypeName);
    if (!extensions.isEmpty()) {
        QStringList globs;
        for (const QString &extension : extensions)
            globs << QLatin1Char('*') + extension;
        dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(fileTypeName, globs.join(u' ')));
        // mid(1) drops the leading full stop: extensions ".htm" and ".html" give the filter "Name
        // (*.htm *.html)" and the default suffix "htm".
        dialog.setDefaultSuffix(extensions.first().mid(1));
    }
    dialog.setDirectory(QDir::home());
    dialog.selectFile(proposedName);
    // A dialog that is accepted but has no selected file is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void QtDesktopServices::LaunchFolder(const QString &folderPath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folderPath));
}

void QtDesktopServices::ShowURL(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url));
}

void QtDesktopServices::SetMouseCursor(MouseCursor cursor)
{
    // Only Watch counts as busy. m_busy records whether this object has pushed an override cursor,
    // so repeated Watch calls push one cursor and a later Arrow pops exactly that one.
    const bool busy = cursor == MouseCursor::Watch;
    if (busy && !m_busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy && m_busy)
        QApplication::restoreOverrideCursor();
    m_busy = busy;
}

QAction *QtDesktopServices::PopUpMenu(QMenu *menu, const QPoint &globalPos)
{
    return menu->exec(globalPos);
}

} // namespace framework
