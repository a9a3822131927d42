// How the window tells the end of a run, from its RunOutcome: the text right
// of Stop from the run's end to the next Go ("Finished: 60 packs, 2 dead
// sensors", "Stopped in pack 3 of 60: the summary covers packs 1 to 2",
// "Ended by an error while connecting: nothing was read"), and where the
// sensor map says the run ended. A run that the operator ended at once (a
// second Stop or close) reads as stopped, whatever failed after that: the
// operator's end is no error of the run's. Knows nothing of widgets.
#pragma once

#include <QString>

namespace quarnel {

struct RunOutcome;    // run/RunOutcome.h
struct RunProgress;   // SensorMapModel.h
struct SensorCounts;  // report/SensorStates.h

// Complete, stopped or failed, in the pack where reading ended (0 while
// connecting).
RunProgress runEndProgress(const RunOutcome& outcome, bool endedNow);

// The text right of Stop; a complete run's counts its dead and weak
// sensors.
QString runEndStatus(const RunOutcome& outcome, bool endedNow, const SensorCounts& counts);

}  // namespace quarnel
