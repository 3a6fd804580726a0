#include "framework/unhandled_exception.h"

#include "framework/desktop_services.h"

namespace framework {

void ReportUnhandledException(const QString &description)
{
    Desktop().MsgBox(QStringLiteral("An unexpected error occurred and Lumivu Enabler must quit.\n\n%1")
                         .arg(description));
}

} // namespace framework
