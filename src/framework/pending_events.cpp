#include "framework/pending_events.h"

#include "framework/application.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace framework
{

namespace
{
constexpr qint64 kIntervalNs = 5'000'000; // 5 ms
long long g_calls = 0;
long long g_runs = 0;
bool g_everyPass = false;
} // namespace

const char *RunEndedException::what() const noexcept
{
    return "the run ended after an unexpected error";
}

void RuntimeBackgroundTask()
{
    static QElapsedTimer timer;
    // Reading the clock costs more than the rest of the pass; look at it every 64th call only.
    if ((++g_calls & 63) != 0 && timer.isValid() && !g_everyPass)
        return;
    if (timer.isValid() && timer.nsecsElapsed() < kIntervalNs && !g_everyPass)
        return;
    timer.start();
    ++g_runs;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents();
    // An event handler that ran just now ended the run with the report of an unexpected error:
    // the code that let it run must not go on as if nothing happened.
    if (const Application *application = GetAppObject();
        application != nullptr && application->exceptionReported())
        throw RunEndedException();
}

namespace pending_events_testing
{
void RunEveryPass(bool every)
{
    g_everyPass = every;
}
} // namespace pending_events_testing

long long BackgroundTaskCalls()
{
    return g_calls;
}

long long BackgroundTaskRuns()
{
    return g_runs;
}

} // namespace framework
