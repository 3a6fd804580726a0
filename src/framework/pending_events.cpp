#include "framework/pending_events.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace framework
{

namespace
{
constexpr qint64 kIntervalNs = 5'000'000; // 5 ms
long long g_calls = 0;
long long g_runs = 0;
} // namespace

void RuntimeBackgroundTask()
{
    static QElapsedTimer timer;
    // Reading the clock costs more than the rest of the pass; look at it every 64th call only.
    if ((++g_calls & 63) != 0 && timer.isValid())
        return;
    if (timer.isValid() && timer.nsecsElapsed() < kIntervalNs)
        return;
    timer.start();
    ++g_runs;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents();
}

long long BackgroundTaskCalls()
{
    return g_calls;
}

long long BackgroundTaskRuns()
{
    return g_runs;
}

} // namespace framework
