// What a run may do besides the report; the defaults change nothing. Not the
// connection (Settings.h) nor what the operator changes during a run
// (scan/RunView.h).
#pragma once

#include <optional>

#include "base/DateTime.h"

namespace quarnel {

class GameObserver;  // scan/GameObserver.h

struct RunOptions {
    // Hears of every pack and game walked, and of the tally at the end.
    GameObserver* observer = nullptr;
    // Only games that start at or after it are read.
    std::optional<DateTime> since;
    // Read the newest game in the database too (RunOutcome::newestGame).
    bool readNewestGame = false;
};

}  // namespace quarnel
