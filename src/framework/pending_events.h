#pragma once

namespace framework
{

// The pending-event pass of long loops: lets queued events run. Cheap enough to call once per
// item of a million: it runs the event loop only when a few milliseconds have passed since it
// last did, so the window stays responsive without the pass dominating the loop.
void RuntimeBackgroundTask();

// How many times the pass was asked for, and how many times it ran the event loop.
long long BackgroundTaskCalls();
long long BackgroundTaskRuns();

} // namespace framework
