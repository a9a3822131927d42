// The state of one run, shared by the run driver, the scans and the summary:
// the tally of hits per pack and zone, and the pack labels. Counts are
// signed 32-bit and every addition is checked: an overflow raises
// IntegerOverflow instead of wrapping. Not what the run reports about itself
// (report/Findings.h RunDescription) nor how it reaches the user (RunView.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Error.h"

namespace quarnel {

constexpr int packCount = 60;
constexpr int zoneCount = 7;

class IntegerOverflow : public Error {
public:
    IntegerOverflow() : Error("Integer overflow") {}
};

inline std::int32_t checkedAdd(std::int32_t a, std::int32_t b)
{
    std::int32_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        throw IntegerOverflow();
    return sum;
}

// 60 packs by 7 zones; row = pack id, column = zone.
class HitTally {
public:
    void clear() { cells_ = {}; }
    void add(int pack, int zone, std::int32_t value)
    {
        auto& cell = cells_[pack][zone];
        cell = checkedAdd(cell, value);
    }
    std::int32_t at(int pack, int zone) const { return cells_[pack][zone]; }
    const std::array<std::int32_t, zoneCount>& row(int pack) const { return cells_[pack]; }

private:
    std::array<std::array<std::int32_t, zoneCount>, packCount> cells_{};
};

// One description per pack id; empty until the event-log scan fills it.
using PackLabels = std::array<std::string, packCount>;

}  // namespace quarnel
