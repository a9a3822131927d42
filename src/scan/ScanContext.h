// What a pack scan works on for the length of one run: the window's query
// and view, the run's tally and labels, and the user's formats.
#pragma once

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
};

}  // namespace quarnel
