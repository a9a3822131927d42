#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "report/WeakSensors.h"

namespace quarnel {
namespace {

// One pack's tally row: `front` hits on the front (column 1) out of
// `total`, the rest on the back (column 6) unless `cells` says otherwise.
struct Row {
    std::int64_t front;
    std::int64_t total;
    std::optional<std::array<std::int32_t, zoneCount>> cells = std::nullopt;
    std::int32_t silentGames = 0;
};

std::vector<PackFindings> packsOf(const std::vector<Row>& rows)
{
    static constexpr int columns[5] = {0, 1, 2, 3, 6};
    std::vector<PackFindings> packs;
    for (const Row& row : rows) {
        PackFindings& pack = packs.emplace_back();
        pack.pack = static_cast<int>(packs.size()) - 1;
        pack.hits = row.cells.value_or(std::array<std::int32_t, zoneCount>{
            0, static_cast<std::int32_t>(row.front), 0, 0, 0, 0,
            static_cast<std::int32_t>(row.total - row.front)});
        pack.total = 0;
        for (const std::int32_t cell : pack.hits)
            pack.total += cell;
        for (const int column : columns) {
            SensorFindings& sensor = pack.sensors.emplace_back();
            sensor.tallyColumn = column;
        }
        pack.sensors[1].silentGames = row.silentGames;
    }
    return packs;
}

constexpr std::array<std::int32_t, zoneCount> noHits{};

TEST(WeakSensors, RuleAsTheFrontSensorsShowIt)
{
    struct Case {
        const char* name;
        std::vector<Row> rows;
        // Of the front sensor: the peers' share, and each pack's share
        // (nullopt: not compared) and weakness.
        std::optional<double> peer;
        std::vector<std::optional<double>> shares;
        std::vector<bool> weak;
    };
    const Case cases[] = {
        {"median of an odd count; far below it and significant",
         {{30, 100}, {20, 100}, {1, 100}}, 0.2, {0.3, 0.2, 0.01}, {false, false, true}},
        {"median of an even count: the mean of the middle two",
         {{10, 100}, {50, 100}, {30, 100}, {20, 100}}, 0.25, {0.1, 0.5, 0.3, 0.2},
         {false, false, false, false}},
        {"a pack with total 0 and one with a negative cell are not compared",
         {{10, 100}, {0, 0, noHits}, {30, 100}, {0, 100, {{-1, 0, 0, 0, 0, 0, 101}}}, {20, 100}},
         0.2, {0.1, std::nullopt, 0.3, std::nullopt, 0.2}, {false, false, false, false, false}},
        {"dead and far below: dead, never weak",
         {{30, 100}, {30, 100}, {1, 100, std::nullopt, 5}}, 0.3, {0.3, 0.3, 0.01},
         {false, false, false}},
        {"silent yet not dead, far below: weak",
         {{30, 100}, {30, 100}, {1, 100, std::nullopt, 4}}, 0.3, {0.3, 0.3, 0.01},
         {false, false, true}},
        {"too few hits to be significant",
         {{30, 100}, {30, 100}, {0, 10}}, 0.3, {0.3, 0.3, 0.0}, {false, false, false}},
        {"exactly at half the peers' share: not below it",
         {{300000, 1000000}, {300000, 1000000}, {150000, 1000000}}, 0.3, {0.3, 0.3, 0.15},
         {false, false, false}},
        {"one hit in a million below it: weak",
         {{300000, 1000000}, {300000, 1000000}, {149999, 1000000}}, 0.3, {0.3, 0.3, 0.149999},
         {false, false, true}},
        {"totals in the millions, a little below the limit: not chance",
         {{750000, 5000000}, {760000, 5000000}, {370000, 5000000}}, 0.15, {0.15, 0.152, 0.074},
         {false, false, true}},
        {"the peers took every hit on the front",
         {{100, 100}, {100, 100}, {40, 100}}, 1.0, {1.0, 1.0, 0.4}, {false, false, true}},
        {"the peers took none on the front",
         {{0, 100}, {0, 100}, {0, 100}}, 0.0, {0.0, 0.0, 0.0}, {false, false, false}},
        {"no pack compared", {{0, 0, noHits}}, std::nullopt, {std::nullopt}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PackFindings> packs = packsOf(c.rows);
        RunDescription run;  // dead after 5, weak below 50
        judgeShares(packs, run);
        for (std::size_t i = 0; i < packs.size(); ++i) {
            SCOPED_TRACE("pack " + std::to_string(i));
            const SensorFindings& front = packs[i].sensors[1];
            EXPECT_EQ(front.peerShare, c.peer);
            EXPECT_EQ(front.share, c.shares[i]);
            EXPECT_EQ(front.weak, c.weak[i]);
            // The same peer share on every pack; the other zones took none of
            // their peers' hits or are compared alike.
            EXPECT_EQ(packs[i].sensors[0].weak, false);
        }
    }
}

TEST(WeakSensors, WeakBelowIsThePercentOfThePeersShare)
{
    // 20% against the peers' 30%: two thirds of it.
    for (const auto& [weakBelow, weak] : {std::pair{70, true}, {67, true}, {66, false}}) {
        std::vector<PackFindings> packs = packsOf(
            {{300000, 1000000}, {300000, 1000000}, {200000, 1000000}});
        RunDescription run;
        run.weakBelow = weakBelow;
        judgeShares(packs, run);
        EXPECT_EQ(packs[2].sensors[1].weak, weak) << weakBelow;
    }
}

// The tail as a sum of its terms, in logarithms so that it holds for
// millions of trials.
double summedTail(std::int64_t hits, std::int64_t total, double p)
{
    const auto logTerm = [&](std::int64_t k) {
        const double n = static_cast<double>(total);
        const double x = static_cast<double>(k);
        return std::lgamma(n + 1) - std::lgamma(x + 1) - std::lgamma(n - x + 1) +
               x * std::log(p) + (n - x) * std::log1p(-p);
    };
    const double top = logTerm(hits);
    double sum = 0;
    for (std::int64_t k = hits; k >= 0; --k) {
        const double term = std::exp(logTerm(k) - top);
        sum += term;
        if (term < 1e-18 * sum)
            break;
    }
    return std::exp(top) * sum;
}

TEST(WeakSensors, BinomialTailHoldsFromTensToMillions)
{
    struct Case {
        std::int64_t hits;
        std::int64_t total;
        double p;
        double tolerance;  // relative
    };
    const Case cases[] = {
        {2, 20, 0.3, 1e-12},
        {0, 10, 0.3, 1e-12},
        {1000000, 2000000, 0.5, 1e-7},
        {700000, 5000000, 0.15, 1e-6},
        {740000, 5000000, 0.15, 1e-6},
    };
    for (const Case& c : cases) {
        const double expected = summedTail(c.hits, c.total, c.p);
        EXPECT_NEAR(binomialLowerTail(c.hits, c.total, c.p), expected, expected * c.tolerance)
            << c.hits << " of " << c.total << " at " << c.p;
    }
    // The edges: every trial a hit, or all of them counted.
    EXPECT_EQ(binomialLowerTail(99, 100, 1.0), 0.0);
    EXPECT_EQ(binomialLowerTail(100, 100, 1.0), 1.0);
    EXPECT_EQ(binomialLowerTail(5, 5, 0.5), 1.0);
    EXPECT_EQ(binomialLowerTail(0, 0, 0.5), 1.0);
}

}  // namespace
}  // namespace quarnel
