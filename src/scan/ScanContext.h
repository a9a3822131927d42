// What a pack scan works on for the length of one run: the run driver's
// query, the view of whichever program runs it, the run's tally and labels,
// and the user's formats; and, when something asked for more than the
// report lines, a game observer.
#pragma once

#include "GameObserver.h"
#include "RunState.h"
#include "RunView.h"
#include "UserLocale.h"
#include "gamedb/ReadOnlyQuery.h"

namespace quarnel {

struct ScanContext {
    gamedb::ReadOnlyQuery& query;
    RunView& view;
    HitTally& tally;
    PackLabels& labels;
    const UserLocale& locale;
    GameObserver* observer = nullptr;
    // Appended to both families' queries before the ORDER BY when not empty:
    // a condition built by the program, never text taken from outside.
    std::string_view startFilter = {};
};

}  // namespace quarnel
