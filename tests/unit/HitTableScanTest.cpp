// What only the hit-table scan does: its query, the pack order of its loop,
// counts added as stored (negative ones included), and pack labels left
// alone. The walk it shares with the event-log scan is tried in
// GameWalkTest.cpp.
#include <gtest/gtest.h>

#include <set>

#include "unit/PackScanFixture.h"

namespace quarnel::testing {
namespace {

using HitTableScanTest = PackScanTest<HitTableFamily>;
using Locations = HitTableFamily::Locations;
constexpr int pack = HitTableFamily::pack;

// The order by game matters because the walk ends a game where Game_ID changes; the join brings
// the start time that the lines print.
TEST(PackHitsSql, IsTheQueryOfThePack)
{
    EXPECT_EQ(packHitsSql(57),
              "SELECT H.Game_ID, H.Location_1, H.Location_2, H.Location_3, H.Location_4, "
              "H.Location_5, G.Start_Time FROM W5Hits H JOIN W5Games G ON H.Game_ID = "
              "G.Game_ID WHERE H.HitOn_ID = 57 ORDER BY H.Game_ID");
    EXPECT_TRUE(packHitsSql(0).ends_with("WHERE H.HitOn_ID = 0 ORDER BY H.Game_ID"));
}

// Loop index n visits id (n % 20) * 3 + n / 20, so the ids of one team lie three apart: n = 25
// gives 5 * 3 + 1 = 16.
TEST(HitTablePackId, VisitsEveryPackOnceTeamByTeam)
{
    std::set<int> seen;
    for (int n = 0; n < packCount; ++n) {
        const int packId = hitTablePackId(n);
        EXPECT_EQ(packId % 3, n / 20) << "loop index " << n;
        EXPECT_EQ(packId / 3, n % 20) << "loop index " << n;
        seen.insert(packId);
    }
    // Sixty different ids, none negative by the checks above and none over 59, can only be 0 to
    // 59.
    EXPECT_EQ(seen.size(), 60u);
    EXPECT_EQ(*seen.rbegin(), 59);
}

TEST_F(HitTableScanTest, LoopIndexChoosesThePackItsQueryTallyRowAndLineHead)
{
    struct Case {
        int loopIndex;
        int packId;
        const char* lineHead;
    };
    // The first and last pack of each team, where an index off by one would land in another team:
    // 19 gives id 57, 20 gives id 1.
    const Case cases[] = {
        {0, 0, "Red  1: "},  {1, 3, "Red  2: "},  {19, 57, "Red 20: "}, {20, 1, "Blu  1: "},
        {39, 58, "Blu 20: "}, {40, 2, "Yel  1: "}, {59, 59, "Yel 20: "},
    };
    for (const Case& c : cases) {
        // The tally can run on, because each case has a pack id of its own.
        view.lines.clear();
        setRows(hits(5, 31), c.packId);
        scan(c.loopIndex);
        EXPECT_EQ(driver->queriesRun.back(), packHitsSql(c.packId)) << c.loopIndex;
        EXPECT_EQ(tally.at(c.packId, 5), 31) << c.loopIndex;
        // A wrong count ends the test here, since lines[0] is read next.
        ASSERT_EQ(view.lines.size(), 5u) << c.loopIndex;
        EXPECT_EQ(view.lines[0],
                  std::string(c.lineHead) +
                      "game   5 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits "
                      "on the chest.");
    }
}

TEST_F(HitTableScanTest, LocationCountsAreAddedAsStored)
{
    struct Case {
        const char* name;
        std::vector<Locations> rows;
        TallyRow tally;
    };
    // Cell i of a record, counted from 0, adds to tally column i + 1, row by row: 4 and then -7
    // leave -3 in column 1, as nothing holds a sum at zero.
    const Case cases[] = {
        {"a count of 2", {{"0", "0", "2", "0", "0"}}, {0, 0, 0, 2, 0, 0, 0}},
        {"NULL reads 0", {{std::nullopt, "1", std::nullopt, "1", std::nullopt}}, {0, 0, 1, 0, 1, 0, 0}},
        {"negative lowers", {{"4", "1", "1", "1", "1"}, {"-7", "0", "0", "0", "0"}}, {0, -3, 1, 1, 1, 1, 0}},
        {"every column", {{"1", "2", "3", "4", "5"}, {"10", "20", "30", "40", "50"}}, {0, 11, 22, 33, 44, 55, 0}},
    };
    for (const Case& c : cases) {
        tally.clear();
        Rows rows;
        for (const Locations& locations : c.rows)
            rows.push_back(family.record(9, locations));
        setRows(rows);
        scan();
        EXPECT_EQ(tally.row(pack), c.tally) << c.name;
        // Columns 0 and 6, and every other pack's row, stay 0.
        for (int other = 0; other < packCount; ++other) {
            if (other == pack)
                continue;
            EXPECT_EQ(tally.row(other), TallyRow{}) << c.name << ", pack " << other;
        }
    }
}

TEST_F(HitTableScanTest, NegativeCountsLowerTheTotalAndCanEmptyALocation)
{
    // Both empty locations are reported, the one that cancelled out and the one never hit, in
    // column order; the total of 12 is above 10.
    view.thresholdValue = 10;
    // Back: +3 then -3 reads as no hits; the total is 12 + 3 - 3.
    setRows({family.record(4, {"4", "3", "4", "4", "0"}),
             family.record(4, {"0", "-3", "0", "0", "0"})});
    scan();
    EXPECT_EQ(view.text(),
              "Blu  1: game   4 at 10/01/26 14:40:05: 12 hits on the whole pack, but no hits on the back.\n"
              "Blu  1: game   4 at 10/01/26 14:40:05: 12 hits on the whole pack, but no hits on the laser.\n"
              "\n");
}

// Lines and the summary name a pack by team and number.
TEST_F(HitTableScanTest, PackLabelsAreLeftAlone)
{
    labels[pack] = "kept";
    // An empty pack comes first, then one with a reported game, as either path could write the
    // label.
    setRows({});
    scan();
    EXPECT_EQ(labels[pack], "kept");

    setRows(hits(7, 31));
    scan();
    EXPECT_EQ(labels[pack], "kept");
}

// A count as stored can overflow the game's counter or its total before
// the tally is added to.
TEST_F(HitTableScanTest, StoredCountsCanOverflowTheGamesCounters)
{
    constexpr std::int32_t max = INT32_MAX;
    const std::string maxText = std::to_string(max);
    struct Case {
        const char* name;
        Rows game2;
        std::int32_t tallyBefore;  // already in column 1
        std::int32_t tallyAfter;
    };
    // The two limits are told apart by the numbers. In the first case the tally has room, as -10 +
    // max is stored and 1 more would fit, so it is the game's counter that overflows at max + 1.
    // In the second each location's count fits but their total does not; column 1 was added before
    // that, which leaves max. Game 1's hits lie in column 5 and touch neither.
    const Case cases[] = {
        {"counter",
         {family.record(2, {maxText, "0", "0", "0", "0"}),
          family.record(2, {"1", "0", "0", "0", "0"})},
         -10, max - 10},
        {"total", {family.record(2, {maxText, "1", "0", "0", "0"})}, 0, max},
    };
    for (const Case& c : cases) {
        view.lines.clear();
        tally.clear();
        tally.add(pack, 1, c.tallyBefore);
        expectErrorInSecondGame(c.name, c.game2, -1, "Integer overflow");
        EXPECT_EQ(tally.at(pack, 1), c.tallyAfter) << c.name;
    }
}

}  // namespace
}  // namespace quarnel::testing
