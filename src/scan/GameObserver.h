// What a run's walk tells a listener that wants more than the report lines:
// each pack as its first game is reached, each game once its last row is
// read and its threshold test made, and the pack's end. Called per game,
// never per row; a run without a listener does not make the calls at all.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "RunState.h"
#include "TestedZone.h"
#include "base/DateTime.h"

namespace quarnel {

// One walked game. `counts` holds the scan's counters (the event log's 7
// zones, the hit table's 5 locations); `startIsNull` tells a NULL start time
// from the day 0 it reads as.
struct WalkedGame {
    std::int32_t gameId;
    DateTime start;
    bool startIsNull;
    std::span<const std::int32_t> counts;
    std::int32_t total;
    // The threshold test as the scan made it, with the threshold it read.
    bool aboveThreshold;
};

class GameObserver {
public:
    virtual ~GameObserver() = default;
    // A pack's walk begins: `label` is what its no-hit lines start with
    // (valid during the call only), `counterColumns` the tally column of
    // each counter and `testedZones` its tested counters in the
    // report's order (valid for the program's life).
    virtual void packWalkStarted(int packId, std::string_view label,
                                 std::span<const TestedZone> testedZones,
                                 std::span<const int> counterColumns) = 0;
    virtual void gameWalked(const WalkedGame& game) = 0;
    // The pack's walk reached its end of data or stopped at a game boundary:
    // its rows in `tally` are final. Not called when an error ends the walk;
    // scansEnded comes next then.
    virtual void packWalkEnded(const HitTally& tally) = 0;
    // The scans are over (all 60, or cut short by a stop or an error);
    // `tally` is what the summary is built from.
    virtual void scansEnded(const HitTally& tally) = 0;
};

}  // namespace quarnel
