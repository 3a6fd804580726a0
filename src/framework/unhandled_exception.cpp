#include "framework/unhandled_exception.h"

#include "framework/desktop_services.h"
#include "framework/runtime_exception.h"

#include <QApplication>

#include <cstdio>
#include <exception>

namespace framework
{

void ReportUnhandledException(const QString &description)
{
    const QString text =
        QStringLiteral("An unexpected error occurred and Lumivu Enabler must quit.\n\n%1")
            .arg(description);
    // The terminal always gets the report; a message needs an application to show it with.
    fprintf(stderr, "%s\n", qPrintable(text));
    fflush(stderr);
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        Desktop().MsgBox(text);
}

QString DescribeCurrentException()
{
    try {
        throw;
    } catch (const RuntimeException &e) {
        return QStringLiteral("%1: %2").arg(QLatin1StringView(e.className()),
                                            QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace framework
