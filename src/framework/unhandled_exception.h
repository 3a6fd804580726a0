#pragma once

#include <QString>

namespace framework {

// The one report of an exception that escaped the system's code: a modal message through the
// desktop services, after which the run ends.
void ReportUnhandledException(const QString &description);

} // namespace framework
