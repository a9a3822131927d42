// The hit-table scan: one pack's hit records, walked game by game. Each
// record holds a count per location (chest, back, left shoulder, right
// shoulder, laser), added as it is into tally columns 1 to 5; a game hit
// more often than the threshold gets one line for each location without a
// hit. The pack's output ends with one empty line. Pack labels are not
// touched: lines and summary name a pack by team and number.
#pragma once

#include <string>
#include <string_view>

#include "FamilyLayout.h"
#include "ScanContext.h"

namespace quarnel {

// The query of one pack, character for character; `startFilter` (see
// ScanContext) goes before the ORDER BY.
std::string packHitsSql(int packId, std::string_view startFilter = {});

// Scans the pack of loop index `loopIndex` (0 to 59; see hitTablePackId).
// Once Stop is requested it runs no query and writes only the empty line.
// On an error the query is left open and the pack's empty line is not
// written; what was added and written stays.
void scanPackHits(int loopIndex, const ScanContext& run);

}  // namespace quarnel
