#include "framework/pending_events.h"

#include "framework/application.h"

#include <QCoreApplication>

#include <time.h>

namespace framework
{

namespace
{
constexpr qint64 kIntervalNs = 5'000'000; // 5 ms
long long g_calls = 0;
long long g_runs = 0;
bool g_everyPass = false;

// The coarse clock: a few nanoseconds to read, where the precise one costs more than the rest of
// the pass; its tick of a few milliseconds is fine enough here. Read on every call, so that a
// loop whose passes are far apart (a megabyte of a page each) runs the events as often as one
// whose passes are close.
qint64 CoarseNowNs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

const char *RunEndedException::what() const noexcept
{
    return "the run ended after an unexpected error";
}

void RuntimeBackgroundTask()
{
    static qint64 lastRun = -1;
    ++g_calls;
    const qint64 now = CoarseNowNs();
    if (lastRun >= 0 && now - lastRun < kIntervalNs && !g_everyPass)
        return;
    lastRun = now;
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

long long BackgroundTaskCalls()
{
    return g_calls;
}

long long BackgroundTaskRuns()
{
    return g_runs;
}
} // namespace pending_events_testing

} // namespace framework
