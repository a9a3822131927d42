/*
 * Scans one pack's rows of the hit table, where a record holds five location counts instead of one
 * event, and checks the lines, the tally and the query's state. setHits() stores rows under the
 * query text of a pack id, while scan() takes a loop index, which hitTablePackId() turns into that
 * id; the two have to match for the scan to find its rows. Location_1 to Location_5 go to tally
 * columns 1 to 5. Tally and lines carry over from scan to scan within a test until cleared.
 */
#include <gtest/gtest.h>

#include <set>

#include "gamedb/Connection.h"
#include "gamedb/Error.h"
#include "scan/ScanPackHits.h"
#include "support/MemoryDriver.h"
#include "support/RecordingView.h"

namespace quarnel {
namespace {

using testing::Cell;
using testing::MemoryDriver;
using testing::RecordingView;

using Locations = std::array<Cell, 5>;
using TallyRow = std::array<std::int32_t, zoneCount>;

// Loop index 20 visits pack id 1, "Blu  1".
constexpr int loopIndex = 20;
// Has to agree with loopIndex: 20 % 20 = 0 is the place in the team and 20 / 20 = 1 the team, so
// the id is 0 * 3 + 1 = 1. Changing one alone would leave scan() without the rows of setHits().
constexpr int pack = 1;

// One hit record: game, Location_1 to Location_5 (nullopt for NULL), start time.
struct Hit {
    int game;
    // Element i is Location_(i + 1) and ends up in tally column i + 1. The cells are text, so a
    // test can also give a count that is no number.
    Locations locations;
    Cell startTime = "2026-10-01 14:40:05";
};

// `count` records of one game, each with one hit on the laser.
std::vector<Hit> laserHits(int game, int count, const char* startTime = "2026-10-01 14:40:05")
{
    // The last element is Location_5, the laser, so each record adds 1 to column 5.
    return std::vector<Hit>(count, Hit{game, {"0", "0", "0", "0", "1"}, startTime});
}

std::vector<Hit> operator+(std::vector<Hit> a, const std::vector<Hit>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ScanPackHitsTest : public ::testing::Test {
protected:
    ScanPackHitsTest()
    {
        connection.setProtocol("firebirdd-2.0");
        connection.connect();
    }

    void setHits(const std::vector<Hit>& rows, int packId = pack)
    {
        auto& table = driver->results[packHitsSql(packId)];
        table.columns = {"Game_ID", "Location_1", "Location_2", "Location_3",
                         "Location_4", "Location_5", "Start_Time"};
        table.rows.clear();
        for (const auto& hit : rows) {
            // Starts with one cell, the game id; the five locations and the start time follow, to
            // match the seven columns above.
            testing::Row row{std::to_string(hit.game)};
            row.insert(row.end(), hit.locations.begin(), hit.locations.end());
            row.push_back(hit.startTime);
            table.rows.push_back(std::move(row));
        }
    }

    void scan(int index = loopIndex)
    {
        ScanPackHits(index, ScanContext{query, view, tally, labels, locale});
    }

    std::shared_ptr<MemoryDriver> driver = std::make_shared<MemoryDriver>();
    gamedb::Connection connection{testing::loaderFor(driver)};
    gamedb::ReadOnlyQuery query{connection};
    RecordingView view;
    HitTally tally;
    PackLabels labels;
    UserLocale locale{"C"};
};

TEST(PackHitsSql, IsTheQueryOfThePack)
{
    EXPECT_EQ(packHitsSql(57),
              "SELECT H.Game_ID, H.Location_1, H.Location_2, H.Location_3, H.Location_4, "
              "H.Location_5, G.Start_Time FROM W5Hits H JOIN W5Games G ON H.Game_ID = "
              "G.Game_ID WHERE H.HitOn_ID = 57 ORDER BY H.Game_ID");
    EXPECT_TRUE(packHitsSql(0).ends_with("WHERE H.HitOn_ID = 0 ORDER BY H.Game_ID"));
}

TEST(HitTablePackId, VisitsEveryPackOnceTeamByTeam)
{
    // Both checks together fix the id as n % 20 * 3 + n / 20: index 19 gives 57, 20 gives 1 and 59
    // gives 59. As no id is negative, 60 different ones with a highest of 59 are exactly 0 to 59.
    std::set<int> seen;
    for (int n = 0; n < packCount; ++n) {
        const int packId = hitTablePackId(n);
        EXPECT_EQ(packId % 3, n / 20) << "loop index " << n;
        EXPECT_EQ(packId / 3, n % 20) << "loop index " << n;
        seen.insert(packId);
    }
    EXPECT_EQ(seen.size(), 60u);
    EXPECT_EQ(*seen.rbegin(), 59);
}

TEST_F(ScanPackHitsTest, LoopIndexChoosesThePackItsQueryTallyRowAndLineHead)
{
    struct Case {
        int loopIndex;
        int packId;
        const char* lineHead;
    };
    // The first and last pack of each team, and one more. The head comes from the pack's place,
    // not from a description, which this query does not select: index 39 is team 39 / 20 = 1 and
    // number 39 % 20 + 1 = 20, "Blu 20". Numbers below 10 are padded to two places.
    const Case cases[] = {
        {0, 0, "Red  1: "},  {1, 3, "Red  2: "},  {19, 57, "Red 20: "}, {20, 1, "Blu  1: "},
        {39, 58, "Blu 20: "}, {40, 2, "Yel  1: "}, {59, 59, "Yel 20: "},
    };
    for (const Case& c : cases) {
        view.lines.clear();
        setHits(laserHits(5, 31), c.packId);
        scan(c.loopIndex);
        EXPECT_EQ(driver->queriesRun.back(), packHitsSql(c.packId)) << c.loopIndex;
        // Needs no clearing between the cases, since each uses another pack and so another tally
        // row.
        EXPECT_EQ(tally.at(c.packId, 5), 31) << c.loopIndex;
        ASSERT_EQ(view.lines.size(), 5u) << c.loopIndex;
        EXPECT_EQ(view.lines[0],
                  std::string(c.lineHead) +
                      "game   5 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits "
                      "on the chest.");
    }
}

TEST_F(ScanPackHitsTest, LocationCountsAreAddedAsStored)
{
    struct Case {
        const char* name;
        std::vector<Locations> rows;
        TallyRow tally;
    };
    // A count is added with its sign and size, not as one hit per record: in "negative lowers"
    // column 1 gets 4 - 7 = -3, and in "every column" it gets 1 + 10 = 11. A NULL adds nothing and
    // does not end the scan.
    const Case cases[] = {
        {"a count of 2", {{"0", "0", "2", "0", "0"}}, {0, 0, 0, 2, 0, 0, 0}},
        {"NULL reads 0", {{std::nullopt, "1", std::nullopt, "1", std::nullopt}}, {0, 0, 1, 0, 1, 0, 0}},
        {"negative lowers", {{"4", "1", "1", "1", "1"}, {"-7", "0", "0", "0", "0"}}, {0, -3, 1, 1, 1, 1, 0}},
        {"every column", {{"1", "2", "3", "4", "5"}, {"10", "20", "30", "40", "50"}}, {0, 11, 22, 33, 44, 55, 0}},
    };
    for (const Case& c : cases) {
        tally.clear();
        std::vector<Hit> rows;
        for (const Locations& locations : c.rows)
            rows.push_back({9, locations});
        setHits(rows);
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

TEST_F(ScanPackHitsTest, NegativeCountsLowerTheTotalAndCanEmptyALocation)
{
    // The first record brings 15 hits and the second takes 3 away, so 12 is still above 10. The
    // back reports because its sum is 0, although a record had hits there.
    view.thresholdValue = 10;
    // Back: +3 then -3 reads as no hits; the total is 12 + 3 - 3.
    setHits({{4, {"4", "3", "4", "4", "0"}}, {4, {"0", "-3", "0", "0", "0"}}});
    scan();
    EXPECT_EQ(view.text(),
              "Blu  1: game   4 at 10/01/26 14:40:05: 12 hits on the whole pack, but no hits on the back.\n"
              "Blu  1: game   4 at 10/01/26 14:40:05: 12 hits on the whole pack, but no hits on the laser.\n"
              "\n");
}

TEST_F(ScanPackHitsTest, PackWithoutRowsWritesOneEmptyLineAndTouchesNothing)
{
    // Unlike the event-log scan, which empties the label of a pack without rows, this one leaves
    // labels alone.
    labels[pack] = "kept";
    tally.add(pack, 2, 5);
    setHits({});
    scan();
    EXPECT_EQ(view.lines, std::vector<std::string>{""});
    EXPECT_EQ(tally.row(pack), (TallyRow{0, 0, 5, 0, 0, 0, 0}));
    EXPECT_EQ(labels[pack], "kept");
    EXPECT_FALSE(query.isOpen());
}

TEST_F(ScanPackHitsTest, ThresholdDecidesWhichGamesReport)
{
    struct Case {
        int hits;
        std::int32_t threshold;
        std::size_t lines;  // including the pack's empty line
    };
    // Equal is not above, so 30 against 30 stays silent. 31 laser hits leave four locations to
    // report, plus the empty line: 5. With 0 hits against -1 all five report: 6.
    for (const Case c : {Case{30, 30, 1}, Case{31, 30, 5}, Case{1, 0, 5}, Case{0, 0, 1}, Case{0, -1, 6}}) {
        view.lines.clear();
        view.thresholdValue = c.threshold;
        // A record of zeros keeps a game without hits in the result.
        setHits(laserHits(1, c.hits) + std::vector<Hit>{{1, {"0", "0", "0", "0", "0"}}});
        scan();
        EXPECT_EQ(view.lines.size(), c.lines) << c.hits << " hits, threshold " << c.threshold;
    }
}

TEST_F(ScanPackHitsTest, AllOnTheLaserReportsTheOtherFourInOrder)
{
    setHits(laserHits(7, 31));
    labels[pack] = "kept";
    scan();
    EXPECT_EQ(view.text(),
              "Blu  1: game   7 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the chest.\n"
              "Blu  1: game   7 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the back.\n"
              "Blu  1: game   7 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the left shoulder.\n"
              "Blu  1: game   7 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the right shoulder.\n"
              "\n");
    EXPECT_EQ(labels[pack], "kept");
    EXPECT_EQ(tally.row(pack), (TallyRow{0, 0, 0, 0, 0, 31, 0}));
}

TEST_F(ScanPackHitsTest, EveryGameAddsToTheTallyWhateverTheThreshold)
{
    view.thresholdValue = 1000;
    // The laser gets 3 + 4 on top of the 10 added below, 17 in all; game 3 puts 5 in column 1.
    setHits(laserHits(1, 3) + laserHits(2, 4) + std::vector<Hit>{{3, {"5", "0", "0", "0", "0"}}});
    tally.add(pack, 5, 10);
    scan();
    EXPECT_EQ(tally.row(pack), (TallyRow{0, 5, 0, 0, 0, 17, 0}));
    EXPECT_EQ(view.lines, std::vector<std::string>{""});
}

TEST_F(ScanPackHitsTest, EachLineShowsItsOwnGamesStartAndId)
{
    view.thresholdValue = 1;
    setHits(laserHits(7, 2, "2026-10-01 14:40:05") + laserHits(1234, 2, "2026-10-02 00:00:00"));
    scan();
    ASSERT_EQ(view.lines.size(), 9u);
    EXPECT_EQ(view.lines[3],
              "Blu  1: game   7 at 10/01/26 14:40:05: 2 hits on the whole pack, but no hits on the right shoulder.");
    // Midnight writes the date alone; four digits widen the game id's field.
    EXPECT_EQ(view.lines[4],
              "Blu  1: game 1234 at 10/02/26: 2 hits on the whole pack, but no hits on the chest.");
}

TEST_F(ScanPackHitsTest, StopFinishesTheGameInProgressAndStillEndsWithTheEmptyLine)
{
    view.thresholdValue = 1;
    setHits(laserHits(1, 3) + laserHits(2, 3));
    view.onRow = [](RecordingView& v) {
        if (v.rowsRead == 1)
            v.stop = true;
    };
    scan();
    // Game 1 is counted in full and reported; game 2 is never read.
    EXPECT_EQ(tally.at(pack, 5), 3);
    EXPECT_EQ(view.lines.size(), 5u);
    EXPECT_EQ(view.lines.back(), "");
    EXPECT_FALSE(query.isOpen());

    view.lines.clear();
    // Removes just the hook. The view's stop is still true from the first scan, and that is what
    // keeps the next one from running a query.
    view.onRow = nullptr;
    scan();  // a scan that starts stopped runs no query
    EXPECT_EQ(view.lines, std::vector<std::string>{""});
    EXPECT_EQ(driver->queriesRun.size(), 1u);
    EXPECT_EQ(tally.at(pack, 5), 3);
    EXPECT_FALSE(query.isOpen());
}

TEST_F(ScanPackHitsTest, ErrorsEndTheScanWhereTheyHappen)
{
    constexpr std::int32_t max = INT32_MAX;
    const std::string maxText = std::to_string(max);
    struct Case {
        const char* name;
        std::vector<Hit> game2;
        std::int32_t tallyBefore;  // already in column 1
        int failAt;
        const char* message;
        std::int32_t tallyAfter;  // column 1
    };
    // Each case meets its error in game 2 and shows how far the tally got. "counter" starts at -10
    // so that the tally has room: after the first record it holds max - 10, and the game's own
    // count fails on the second. In "total" the chest's max is in the tally before the back's 1
    // overflows the game's total. In "lost connection" the driver fails after 32 rows, 31 of game
    // 1 and one of game 2, so the 6 is counted and the 1 is not.
    const Case cases[] = {
        // The game's counter overflows before the tally is added to.
        {"counter", {{2, {maxText, "0", "0", "0", "0"}}, {2, {"1", "0", "0", "0", "0"}}}, -10, -1,
         "Integer overflow", max - 10},
        {"total", {{2, {maxText, "1", "0", "0", "0"}}}, 0, -1, "Integer overflow", max},
        {"tally", {{2, {"1", "0", "0", "0", "0"}}}, max, -1, "Integer overflow", max},
        {"not an integer", {{2, {"x", "0", "0", "0", "0"}}}, 0, -1, "", 0},
        {"lost connection", {{2, {"6", "0", "0", "0", "0"}}, {2, {"1", "0", "0", "0", "0"}}}, 0,
         32, "Lost connection", 6},
    };
    for (const Case& c : cases) {
        view.lines.clear();
        tally.clear();
        tally.add(pack, 1, c.tallyBefore);
        setHits(laserHits(1, 31) + c.game2);
        // Set in every case, as setHits() keeps the value of the case before.
        driver->results[packHitsSql(pack)].failAt = c.failAt;
        try {
            scan();
            // Unlike FAIL(), this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.name << ": " << error.what();
        }
        // Game 1 was reported; the pack's empty line is missing; the query stays open.
        EXPECT_EQ(view.lines.size(), 4u) << c.name;
        EXPECT_NE(view.lines.back(), "") << c.name;
        EXPECT_TRUE(query.isOpen()) << c.name;
        EXPECT_EQ(tally.at(pack, 1), c.tallyAfter) << c.name;
        EXPECT_EQ(tally.at(pack, 5), 31) << c.name;
        // After an error the scan leaves the query open, and the next case uses the same object.
        query.close();
    }
}

}  // namespace
}  // namespace quarnel
