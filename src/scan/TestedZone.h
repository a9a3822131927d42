// What a scan tests for no-hit lines, in a header of its own: each family's
// layout lists its zones (FamilyLayout.h), the game walk and the findings
// read them.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarnel {

// Tested zones of a pack, in either family.
constexpr std::size_t maxTestedZones = 5;

// A counter whose game, when above the threshold, gets a line if it is 0,
// and the tally column that its hits go to.
struct TestedZone {
    int counter;
    std::string_view name;
    int tallyColumn;
};

}  // namespace quarnel
