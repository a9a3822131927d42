// The event-log scan: one pack's game events, walked game by game. Every
// hit event adds to the pack's row of the tally; a game hit more often than
// the threshold gets one line for each tested zone without a hit. The pack's
// output ends with one empty line.
#pragma once

#include <string>
#include <string_view>

#include "ScanContext.h"

namespace quarnel {

// The query of one pack, character for character; `startFilter` (see
// ScanContext) goes before the ORDER BY.
std::string packEventsSql(int packId, std::string_view startFilter = {});

// Scans pack `packId` (0 to 59). Once Stop is requested it runs no query and
// writes only the empty line. On an error the query is left open and the
// pack's empty line is not written; what was added and written stays.
void scanPackEvents(int packId, const ScanContext& run);

}  // namespace quarnel
