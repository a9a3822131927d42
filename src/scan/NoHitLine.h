// The report's line for a game in which a pack took more hits than the
// threshold yet none on one of its tested zones. Both scans write it
// through the game walk (GameWalk.h); nothing else makes its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ScanContext.h"
#include "base/DateTime.h"

namespace quarnel {

// Appends "<head>: game %3d at <start>: <total> hits on the whole pack, but
// no hits on the <zone>." to the run's view, built in `line`, whose
// capacity is kept for the next one.
void appendNoHitLine(const ScanContext& run, std::string& line, std::string_view head,
                     std::int32_t gameId, const DateTime& startTime, std::int32_t total,
                     std::string_view zone);

}  // namespace quarnel
