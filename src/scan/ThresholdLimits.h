// The threshold's bounds and default: the hits a pack must take in a game
// before its silent zones count. Every place that takes or shows one reads
// them here: the window's field, quarnel-report's options and settings, the
// findings and the manual pages. Not a run's threshold, which its view
// gives (RunView::threshold).
#pragma once

#include <cstdint>

namespace quarnel {

constexpr std::int32_t minThreshold = 1;
constexpr std::int32_t maxThreshold = 999999;
constexpr std::int32_t defaultThreshold = 30;

}  // namespace quarnel
