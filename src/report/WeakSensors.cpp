/*
 * Decides which sensors are weak by comparing each one's share with the median for its tally
 * column. The first pass clears old verdicts and gathers shares, the medians follow, and the last
 * pass judges. It needs the complete medians and the final number of comparisons, so the passes
 * cannot be merged.
 */
#include "WeakSensors.h"

#include <algorithm>
#include <array>
#include <boost/math/special_functions/beta.hpp>

namespace quarnel {

namespace {

bool compared(const PackFindings& pack)
{
    return pack.total > 0 && std::ranges::all_of(pack.hits, [](std::int32_t n) { return n >= 0; });
}

// Sorts the caller's values in place and needs at least one. An even number averages the middle
// two: 0.02, 0.04, 0.06, 0.10 gives 0.05.
double median(std::vector<double>& values)
{
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

double binomialLowerTail(std::int64_t hits, std::int64_t total, double p)
{
    // These cases are settled here because the beta function needs both its parameters above 0,
    // and total - hits would not be.
    if (hits >= total || p <= 0)
        return 1;
    if (p >= 1)
        return 0;
    // P(X <= k) = 1 - I_p(k + 1, n - k).
    return boost::math::ibetac(static_cast<double>(hits + 1), static_cast<double>(total - hits), p);
}

void judgeShares(std::vector<PackFindings>& packs, const RunDescription& facts)
{
    // Per tally column: the shares of that zone on the compared packs.
    std::array<std::vector<double>, zoneCount> shares;
    std::int64_t sensorsCompared = 0;
    for (PackFindings& pack : packs) {
        const bool isCompared = compared(pack);
        for (SensorFindings& sensor : pack.sensors) {
            sensor.share.reset();
            sensor.peerShare.reset();
            sensor.weak = false;
            if (!isCompared)
                continue;
            sensor.share = static_cast<double>(pack.hits[sensor.tallyColumn]) /
                           static_cast<double>(pack.total);
            shares[sensor.tallyColumn].push_back(*sensor.share);
            ++sensorsCompared;
        }
    }
    std::array<std::optional<double>, zoneCount> peerShares;
    for (int column = 0; column < zoneCount; ++column)
        if (!shares[column].empty())
            peerShares[column] = median(shares[column]);

    // Bonferroni: the bound is shared by every sensor compared.
    const double bound =
        weakSignificance / static_cast<double>(std::max<std::int64_t>(sensorsCompared, 1));
    for (PackFindings& pack : packs) {
        for (SensorFindings& sensor : pack.sensors) {
            // Set on packs left out of the comparison too; it stays empty when no compared pack
            // has this column.
            sensor.peerShare = peerShares[sensor.tallyColumn];
            // Testing the share first makes the dereference valid: a sensor with a share has put
            // it into its column, so that median exists.
            if (!sensor.share || isDeadAfter(sensor, facts.deadAfter) || *sensor.peerShare <= 0)
                continue;
            const double peer = *sensor.peerShare;
            if (!(*sensor.share < facts.weakBelow / 100.0 * peer))
                continue;
            // With 200 sensors compared the bound is 0.001 / 200 = 0.000005, so a low share on few
            // hits rarely passes.
            sensor.weak =
                binomialLowerTail(pack.hits[sensor.tallyColumn], pack.total, peer) < bound;
        }
    }
}

}  // namespace quarnel
