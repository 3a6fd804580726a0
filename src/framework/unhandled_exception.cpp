/*
 * Reports an exception that escaped the program and ends its run: the text goes to standard error
 * first, then into a message box when the running application is a QApplication.
 * DescribeCurrentException turns the exception being handled into that text, so it works only from
 * inside a catch block.
 */
#include "framework/unhandled_exception.h"

#include "framework/desktop_services.h"
#include "framework/runtime_exception.h"

#include <QApplication>

#include <cstdio>
#include <exception>

namespace framework
{

namespace
{
QString ReportText(const QString &description)
{
    return QStringLiteral("An unexpected error occurred and Lumivu Enabler must quit.\n\n%1")
        .arg(description);
}
} // namespace

void ReportUnhandledExceptionOnTerminal(const QString &description)
{
    // The stream is flushed at once so that the report reaches the terminal before the process
    // ends.
    fprintf(stderr, "%s\n", qPrintable(ReportText(description)));
    fflush(stderr);
}

void ShowUnhandledException(const QString &description)
{
    // A message needs an application to show it with.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        Desktop().MsgBox(ReportText(description));
}

void ReportUnhandledException(const QString &description)
{
    ReportUnhandledExceptionOnTerminal(description);
    ShowUnhandledException(description);
}

QString DescribeCurrentException()
{
    try {
        // Rethrowing the active exception lets the catch clauses sort it by type; a bare throw
        // with no exception being handled calls std::terminate.
        throw;
    } catch (const RuntimeException &e) {
        // This clause comes before the std::exception one, so a RuntimeException is reported as
        // "ClassName: message" rather than by its message alone.
        return QStringLiteral("%1: %2").arg(QLatin1StringView(e.className()),
                                            QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace framework
