/*
 * Judges the sensors of all packs in three passes whose order matters. The first takes each
 * sensor's share on the compared packs and collects it by tally column; the second turns each
 * column into a median and a lower fence. Only then is the number of compared sensors known, and
 * with it the bound that the last pass uses for its verdicts. The fade test works apart from the
 * other packs' shares, on the pack's own days, but under the same bound.
 */
#include "SensorJudgement.h"

#include <algorithm>
#include <array>
#include <boost/math/special_functions/beta.hpp>
#include <cmath>

namespace quarnel {

namespace {

// A single negative cell rules out the whole pack, not just its zone, because every share is
// divided by the pack's total. A total of 0 would make that a division by zero.
bool compared(const PackFindings& pack)
{
    return pack.total > 0 && std::ranges::all_of(pack.hits, [](std::int32_t n) { return n >= 0; });
}

// x ln(x / y), 0 for x = 0.
double logTerm(double x, double y)
{
    // The term tends to 0 as x does; computed directly, 0 times the logarithm of 0 would be NaN
    // and spoil the sum.
    return x > 0 ? x * std::log(x / y) : 0;
}

// The likelihood-ratio statistic of `k` of `t` on one side against the
// common share `q`.
double sideStatistic(std::int64_t k, std::int64_t t, double q)
{
    // Sets hits and misses against what `q` leads one to expect. For 20 of 100 at a common 0.125
    // that is 20 ln(20/12.5) + 80 ln(80/87.5), about 2.23.
    const auto hits = static_cast<double>(k);
    const auto total = static_cast<double>(t);
    return logTerm(hits, total * q) + logTerm(total - hits, total * (1 - q));
}

// Whether k2 / t2 < weakBelow % of k1 / t1, in whole numbers so that a
// share exactly on the line is not below it.
bool belowLine(std::int64_t k2, std::int64_t t2, std::int64_t k1, std::int64_t t1,
               std::int32_t weakBelow)
{
    // Both sides are multiplied out, which needs positive totals. With weakBelow 50, 10 of 100
    // against 20 of 100 gives 100000 < 100000, so half is not below the line. The casts come first
    // so that the products are formed in 128 bits.
    return static_cast<__int128>(k2) * t1 * 100 < static_cast<__int128>(weakBelow) * k1 * t2;
}

// The drop of `sensor` (the `index`-th of its pack) over the pack's days,
// if its strongest one is beyond chance after counting every split tried.
std::optional<Fade> fadeOf(const PackFindings& pack, std::size_t index, double bound,
                           std::int32_t weakBelow)
{
    const std::vector<DayHits>& days = pack.days;
    if (days.size() < 2)
        return std::nullopt;
    std::int64_t hits = 0;
    std::int64_t total = 0;
    // `index` is the sensor's place in its pack's list, not its tally column.
    for (const DayHits& day : days) {
        hits += day.hits[index];
        total += day.total;
    }
    const double common = total > 0 ? static_cast<double>(hits) / static_cast<double>(total) : 0;
    std::optional<Fade> strongest;
    double strongestStatistic = 0;
    std::int64_t k1 = 0;
    std::int64_t t1 = 0;
    // Split j has days 0 to j - 1 before it and day j onwards after it. The sums grow by one day
    // per step and the later side is the remainder, so one pass covers all splits; the days must
    // be in calendar order.
    for (std::size_t j = 1; j < days.size(); ++j) {
        k1 += days[j - 1].hits[index];
        t1 += days[j - 1].total;
        const std::int64_t k2 = hits - k1;
        const std::int64_t t2 = total - t1;
        // The totals are tested before belowLine and the divisions that rely on them. Without an
        // earlier hit there is nothing to fade from.
        if (t1 <= 0 || t2 <= 0 || k1 <= 0 || !belowLine(k2, t2, k1, t1, weakBelow))
            continue;
        // For 20 of 100 before and 5 of 100 since, the common share is 0.125 and the statistic
        // about 10.9.
        const double statistic = 2 * (sideStatistic(k1, t1, common) + sideStatistic(k2, t2, common));
        // The earliest split of the strongest drop.
        if (strongest && !(statistic > strongestStatistic))
            continue;
        strongestStatistic = statistic;
        strongest = Fade{days[j].day, static_cast<double>(k1) / static_cast<double>(t1),
                         static_cast<double>(k2) / static_cast<double>(t2), k2, t2};
    }
    // Tested after the choice: if the strongest drop has no hit since, no weaker split takes its
    // place.
    if (!strongest || strongest->hitsSince <= 0)
        return std::nullopt;
    // This is the upper tail of chi-square with one degree of freedom; 10.9 gives about 0.00095.
    // The max keeps a sum rounded just below 0 from making the root NaN. The factor below counts
    // skipped splits as well.
    const double chance = std::erfc(std::sqrt(std::max(strongestStatistic, 0.0) / 2));
    // Bonferroni over the splits tried.
    if (!(chance * static_cast<double>(days.size() - 1) < bound))
        return std::nullopt;
    return strongest;
}

}  // namespace

double binomialLowerTail(std::int64_t hits, std::int64_t total, double p)
{
    // Also keeps the beta function's second parameter, total - hits, above 0.
    if (hits >= total || p <= 0)
        return 1;
    if (p >= 1)
        return 0;
    // P(X <= k) = 1 - I_p(k + 1, n - k).
    return boost::math::ibetac(static_cast<double>(hits + 1), static_cast<double>(total - hits), p);
}

double median(std::vector<double>& values)
{
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    // For 1, 2, 4, 9 the middle is index 2, giving (2 + 4) / 2 = 3.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::optional<double> lowerFence(std::vector<double>& values)
{
    if (values.size() < 2)
        return std::nullopt;
    std::ranges::sort(values);
    // Integer division drops the middle of an odd count: 10, 11, 12, 13, 14 has halves 10, 11 and
    // 13, 14, so Q1 is 10.5, Q3 13.5 and the fence 10.5 - 4.5 = 6.
    const std::size_t half = values.size() / 2;
    std::vector<double> lower(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
    std::vector<double> upper(values.end() - static_cast<std::ptrdiff_t>(half), values.end());
    const double q1 = median(lower);
    const double q3 = median(upper);
    return q1 - 1.5 * (q3 - q1);
}

void judgeSensors(std::vector<PackFindings>& packs, const RunDescription& run)
{
    // Per tally column: the shares of that zone on the compared packs.
    std::array<std::vector<double>, zoneCount> shares;
    // Divides the false alarm chance further down: 40 compared sensors give a bound of 0.000025.
    // The max there covers a run with none.
    std::int64_t sensorsCompared = 0;
    for (PackFindings& pack : packs) {
        const bool isCompared = compared(pack);
        for (SensorFindings& sensor : pack.sensors) {
            sensor.share.reset();
            if (!isCompared)
                continue;
            sensor.share = static_cast<double>(pack.hits[sensor.tallyColumn]) /
                           static_cast<double>(pack.total);
            shares[sensor.tallyColumn].push_back(*sensor.share);
            ++sensorsCompared;
        }
    }
    std::array<std::optional<double>, zoneCount> peerShares;
    std::array<std::optional<double>, zoneCount> fences;
    for (int column = 0; column < zoneCount; ++column) {
        if (shares[column].empty())
            continue;
        peerShares[column] = median(shares[column]);
        fences[column] = lowerFence(shares[column]);
    }

    // Bonferroni: the bound is shared by every sensor compared.
    const double bound =
        falseAlarmChance / static_cast<double>(std::max<std::int64_t>(sensorsCompared, 1));
    for (PackFindings& pack : packs) {
        for (std::size_t i = 0; i < pack.sensors.size(); ++i) {
            SensorFindings& sensor = pack.sensors[i];
            sensor.peerShare = peerShares[sensor.tallyColumn];
            sensor.silenceChance.reset();
            sensor.dead = false;
            sensor.silent = false;
            sensor.weakAgainstPeers = false;
            sensor.faded.reset();
            if (sensorsCompared == 0)
                continue;
            const double peer = *sensor.peerShare;

            if (sensor.silentGames > 0) {
                // A pack whose zone takes less than the others' is judged
                // by what it took itself.
                double expected = peer;
                // With a peer share of 0.10 but 5 of 100 hits of its own, 0.05 is expected. A
                // silence of 100 hits then has a chance of about 0.006, where the peer share would
                // have given 0.00003.
                if (sensor.totalBefore > 0)
                    expected = std::min(expected, static_cast<double>(sensor.hitsBefore) /
                                                      static_cast<double>(sensor.totalBefore));
                sensor.silenceChance =
                    std::pow(1 - expected, static_cast<double>(sensor.silentHits));
                sensor.dead = expected > 0 && sensor.silentGames >= run.deadAfter &&
                              *sensor.silenceChance < bound;
                // The limit here is not divided among the sensors, so a silence that is too short
                // or too likely for dead can still be reported as silent.
                sensor.silent = !sensor.dead && *sensor.silenceChance < falseAlarmChance;
            }
            // The fields were cleared above, so a dead or never hit sensor ends up neither weak
            // against its peers nor faded.
            if (sensor.dead || !sensor.lastHit)
                continue;

            const std::int32_t hits = pack.hits[sensor.tallyColumn];
            const std::optional<double> fence = fences[sensor.tallyColumn];
            // The order guards the optionals: share and fence are tested before they are read.
            // With fewer than two compared packs for the zone there is no fence, hence no such
            // verdict.
            sensor.weakAgainstPeers =
                sensor.share && hits > 0 && peer > 0 &&
                *sensor.share < run.weakBelow / 100.0 * peer &&
                binomialLowerTail(hits, pack.total, peer) < bound && fence && *sensor.share < *fence;
            sensor.faded = fadeOf(pack, i, bound, run.weakBelow);
        }
    }
}

}  // namespace quarnel
