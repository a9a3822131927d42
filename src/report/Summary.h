// The summary that ends every connected run: the hits of each pack per zone
// as counts, then as percentages of the pack's total, in fixed-width columns
// for a fixed-pitch font. Packs without hits are left out of both tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gamedb/Protocols.h"
#include "scan/RunState.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

// count × 100 / total with one decimal, halves away from zero, after
// reducing the extended-precision quotient to 18 significant digits; a
// minus sign only when the result is not 0.0. REQUIRES: total != 0.
std::string shareText(std::int32_t count, std::int32_t total, std::string_view decimalSeparator);
// `percent` the same way: one decimal, halves away from zero, after 18
// significant digits.
std::string percentText(long double percent, std::string_view decimalSeparator);

// Appends the two tables, headed and labelled as `family` names its zones
// and packs. An overflow of a row total raises IntegerOverflow; the lines
// before it stay appended.
void appendSummary(gamedb::Family family, const HitTally& tally, const PackLabels& labels,
                   const UserLocale& locale, LineSink& out);

}  // namespace quarnel
