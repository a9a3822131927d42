// How the findings judge each sensor once the packs' games are read, all
// packs together: dead, silent, weak against the same zone on the other
// packs, and faded against its own past. Every verdict is a test against
// chance with one bound shared by all the sensors compared, so that a whole
// run raises a false alarm less than once in a thousand nights.
//
// Compared packs: those with hits (total above 0) and no negative cell. A
// sensor's share: its hits over its pack's; the zone's peer share: the
// median share over the compared packs. The bound: 0.001 over the sensors
// on compared packs.
//
// Dead: silent in at least dead-after games, and the chance of a silence
// that long for a working sensor, (1 - q)^(the pack's hits in it), below
// the bound, where q is the peer share or the sensor's own share before
// its silence, whichever is lower. Silent: not dead, and that chance below
// 0.001. Weak against its peers: compared, not dead, hit, below weak-below
// percent of the peer share, a binomial lower tail below the bound, and
// below the zone's lower fence (Q1 - 1.5 IQR of the compared shares), so
// that a second model of pack with a lower share is not taken for faulty.
// Faded: its share per calendar day split into before and since, the split
// with the strongest drop (likelihood ratio) below the bound after
// counting every split tried, and still hit since.
#pragma once

#include <cstdint>
#include <vector>

#include "Findings.h"

namespace quarnel {

// Of every test, at most this chance of a false alarm in a whole run; and
// the chance below which one sensor's silence is unusual.
constexpr double falseAlarmChance = 0.001;

// P(X <= hits) for X ~ Binomial(total, p), through the regularized
// incomplete beta function, so it stays exact for totals in the millions.
// REQUIRES: 0 <= hits, 0 <= total, 0 <= p <= 1.
double binomialLowerTail(std::int64_t hits, std::int64_t total, double p);

// The median of `values`, the mean of the middle two for an even count;
// sorts them. REQUIRES: not empty.
double median(std::vector<double>& values);

// The lower fence Q1 - 1.5 (Q3 - Q1) of `values`, Q1 and Q3 the medians of
// the lower and upper half (the middle value of an odd count in neither);
// none for fewer than two values. Sorts them.
std::optional<double> lowerFence(std::vector<double>& values);

// Sets every judged field of every sensor of `packs` (share, peerShare,
// silenceChance, dead, silent, weakAgainstPeers, faded) from what the walk
// filled in, with the dead-after and weak-below numbers of `run`.
void judgeSensors(std::vector<PackFindings>& packs, const RunDescription& run);

}  // namespace quarnel
