// Weak sensors: a tested zone whose share of its pack's hits is far below
// the same zone's median share over the packs compared (its own pack among
// them), by more than chance explains. Judged once the scans end, from the
// packs' tally rows alone.
#pragma once

#include <cstdint>
#include <vector>

#include "Findings.h"

namespace quarnel {

// Of every comparison, at most this chance of a false alarm in a whole run.
constexpr double weakSignificance = 0.001;

// P(X <= hits) for X ~ Binomial(total, p), through the regularized
// incomplete beta function, so it stays exact for totals in the millions.
// REQUIRES: 0 <= hits, 0 <= total, 0 <= p <= 1.
double binomialLowerTail(std::int64_t hits, std::int64_t total, double p);

// Sets share, peerShare and weak on every sensor of `packs` from their hits
// and totals. A pack is compared when its total is above 0 and none of its
// cells is negative; peerShare is the median share of the zone over the
// compared packs; a sensor is weak when its pack is compared, it is not
// dead, peerShare > 0, its share is below weakBelow percent of peerShare
// and the lower tail of its hits is below weakSignificance over the
// number of sensors compared.
// The dead-after and weak-below numbers are the facts'.
void judgeShares(std::vector<PackFindings>& packs, const RunDescription& facts);

}  // namespace quarnel
