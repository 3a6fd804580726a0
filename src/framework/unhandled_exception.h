#pragma once

#include <QString>

namespace framework
{

// The one report of an exception that escaped the system's code, after which the run ends: on
// standard error, and as a modal message through the desktop services when a QApplication
// exists to show it.
void ReportUnhandledException(const QString &description);
// Its two halves, for a caller that must make the application between them: the terminal first,
// so that the report is written even when no window can be shown.
void ReportUnhandledExceptionOnTerminal(const QString &description);
void ShowUnhandledException(const QString &description);

// The exception being handled, as the report names it: its class and message. Call only inside
// a catch block.
QString DescribeCurrentException();

} // namespace framework
