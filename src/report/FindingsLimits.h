// The findings' two settings, dead-after and weak-below: their defaults and
// their bounds, for the settings file, the command line and the documents.
#pragma once

#include <cstdint>

namespace quarnel {

// Silent games in a row after which a sensor counts as dead: 1 and up.
constexpr std::int32_t defaultDeadAfter = 5;
constexpr std::int32_t maxDeadAfter = 999999;
// Percent of the peers' share below which a sensor may be weak: 1 and up.
constexpr std::int32_t defaultWeakBelow = 50;
constexpr std::int32_t maxWeakBelow = 99;

}  // namespace quarnel
