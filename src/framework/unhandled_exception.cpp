#include "framework/unhandled_exception.h"

#include "framework/desktop_services.h"
#include "framework/runtime_exception.h"

#include <exception>

namespace framework
{

void ReportUnhandledException(const QString &description)
{
    Desktop().MsgBox(
        QStringLiteral("An unexpected error occurred and Lumivu Enabler must quit.\n\n%1")
            .arg(description));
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
