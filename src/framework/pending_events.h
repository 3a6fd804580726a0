#pragma once

#include <exception>

namespace framework
{

// Unwinds the code that ran a pending-event pass during which the run ended: the unexpected error
// is reported already, and nothing more is to be done.
class RunEndedException : public std::exception
{
public:
    const char *what() const noexcept override;
};

// The pending-event pass of long loops: lets queued events run. Cheap enough to call once per
// item of a million: it runs the event loop only when a few milliseconds have passed since it
// last did, so the window stays responsive without the pass dominating the loop.
// Throws RunEndedException when an event handler it ran ended the run with the report of an
// unexpected error.
void RuntimeBackgroundTask();

namespace pending_events_testing
{
// Makes every pass run the event loop, so a test knows which pass delivers its events.
void RunEveryPass(bool every);
// How many times the pass was asked for, and how many times it ran the event loop.
long long BackgroundTaskCalls();
long long BackgroundTaskRuns();
} // namespace pending_events_testing

} // namespace framework
