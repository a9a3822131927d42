// The walk both pack scans share, tried on each family's rows.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "base/Error.h"
#include "unit/PackScanFixture.h"

namespace quarnel::testing {
namespace {

// Deriving a template from the fixture gives the shared walk a suite of its own, run once per
// family. The base depends on Family, so the tests reach its members through this->.
template <typename Family>
class GameWalkTest : public PackScanTest<Family> {};

struct FamilyName {
    // GoogleTest calls this for each type in the list and adds the result to the suite's name.
    // Whatever is not EventLogFamily reads as HitTable, so a third family would need a branch
    // here.
    template <typename Family>
    static std::string GetName(int)
    {
        return std::is_same_v<Family, EventLogFamily> ? "EventLog" : "HitTable";
    }
};
using Families = ::testing::Types<EventLogFamily, HitTableFamily>;
TYPED_TEST_SUITE(GameWalkTest, Families, FamilyName);

TYPED_TEST(GameWalkTest, PackWithoutRowsWritesOneEmptyLineAndLeavesTheTally)
{
    // The row starts with a 5 rather than all zeros, so a scan that cleared or rewrote it would
    // show.
    this->tally.add(TypeParam::pack, TypeParam::otherZone, 5);
    const TallyRow before = this->tally.row(TypeParam::pack);
    this->setRows({});
    this->scan();
    EXPECT_EQ(this->view.lines, std::vector<std::string>{""});
    EXPECT_EQ(this->tally.row(TypeParam::pack), before);
    EXPECT_FALSE(this->query.isOpen());
}

TYPED_TEST(GameWalkTest, GameAboveThresholdListsEachTestedZoneWithoutHitsInOrder)
{
    // The hits all fall on one of five tested zones, so the other four give a line each; the last
    // newline is the pack's empty line.
    this->setRows(this->hits(7, 31));
    this->scan();
    EXPECT_EQ(this->view.text(), this->gameLines("  7", "10/01/26 14:40:05", 31) + "\n");
    TallyRow expected{};
    expected[TypeParam::zone] = 31;
    EXPECT_EQ(this->tally.row(TypeParam::pack), expected);
}

TYPED_TEST(GameWalkTest, ThresholdDecidesWhichGamesReport)
{
    struct Case {
        int hits;
        std::int32_t threshold;
        std::size_t lines;  // including the pack's empty line
    };
    // A game reports when its hits are above the threshold, not at it: 30 against 30 leaves the
    // empty line alone, 31 adds four zone lines. No hits against -1 lists all five zones, 6 lines
    // in all, although the tally, not cleared here, still holds the hits of earlier cases.
    for (const Case c : {Case{30, 30, 1}, Case{31, 30, 5}, Case{1, 0, 5}, Case{0, 0, 1},
                         Case{0, -1, 6}}) {
        this->view.lines.clear();
        this->view.thresholdValue = c.threshold;
        // A row without a hit keeps a game without hits in the result.
        this->setRows(this->hits(1, c.hits) + Rows{this->family.noHit(1)});
        this->scan();
        EXPECT_EQ(this->view.lines.size(), c.lines)
            << c.hits << " hits, threshold " << c.threshold;
    }
}

TYPED_TEST(GameWalkTest, ThresholdIsReadAfterTheGamesLastRow)
{
    this->setRows(this->hits(1, 5));
    // Judged at its first row, the game would stay below 100. The hook lowers the threshold to 4
    // at the fifth row, so 5 hits pass and 4 + 1 lines follow.
    this->view.thresholdValue = 100;
    this->view.onRow = [](RecordingView& v) {
        if (v.rowsRead == 5)
            v.thresholdValue = 4;
    };
    this->scan();
    EXPECT_EQ(this->view.lines.size(), 5u);
}

TYPED_TEST(GameWalkTest, EveryGameAddsToTheTallyWhateverTheThreshold)
{
    this->view.thresholdValue = 1000;
    // Games 1 and 2 bring the first zone to 10 + 3 + 4 = 17 and game 3 puts 5 in the other, while
    // a threshold of 1000 keeps all three out of the report.
    this->setRows(this->hits(1, 3) + this->hits(2, 4) + this->hits(3, 5, TypeParam::otherZone));
    this->tally.add(TypeParam::pack, TypeParam::zone, 10);
    this->scan();
    TallyRow expected{};
    expected[TypeParam::zone] = 17;
    expected[TypeParam::otherZone] = 5;
    EXPECT_EQ(this->tally.row(TypeParam::pack), expected);
    EXPECT_EQ(this->view.lines, std::vector<std::string>{""});
}

TYPED_TEST(GameWalkTest, EachLineShowsItsOwnGamesStartAndId)
{
    this->view.thresholdValue = 1;
    // Rows arrive ordered by game; a game ends when Game_ID changes.
    this->setRows(this->hits(7, 2, TypeParam::zone, "2026-10-01 14:40:05") +
                  this->hits(1234, 2, TypeParam::zone, "2026-10-02 00:00:00"));
    this->scan();
    // Midnight writes the date alone; four digits widen the game id's field.
    EXPECT_EQ(this->view.text(), this->gameLines("  7", "10/01/26 14:40:05", 2) +
                                     this->gameLines("1234", "10/02/26", 2) + "\n");
}

TYPED_TEST(GameWalkTest, NullStartTimeReadsAsDayZero)
{
    // One hit passes a threshold of 0. The missing time counts as 0 days from 30 December 1899,
    // and midnight prints no time of day.
    this->view.thresholdValue = 0;
    this->setRows({this->family.hit(3, TypeParam::zone, std::nullopt)});
    this->scan();
    EXPECT_EQ(this->view.text(), this->gameLines("  3", "12/30/99", 1) + "\n");
}

TYPED_TEST(GameWalkTest, StopFinishesTheGameInProgressAndStillEndsWithTheEmptyLine)
{
    this->view.thresholdValue = 1;
    this->setRows(this->hits(1, 3) + this->hits(2, 3));
    this->view.onRow = [](RecordingView& v) {
        if (v.rowsRead == 1)
            v.stop = true;
    };
    this->scan();
    // Game 1 is counted in full and reported; game 2 is never read.
    EXPECT_EQ(this->tally.at(TypeParam::pack, TypeParam::zone), 3);
    EXPECT_EQ(this->view.text(), this->gameLines("  1", "10/01/26 14:40:05", 3) + "\n");
    EXPECT_FALSE(this->query.isOpen());

    // The request stays: the next pack runs no query.
    this->view.lines.clear();
    // The hook goes, but view.stop is still true and holds back the second scan; the one query
    // counted below is the first scan's.
    this->view.onRow = nullptr;
    this->scan();
    EXPECT_EQ(this->view.lines, std::vector<std::string>{""});
    EXPECT_EQ(this->driver->queriesRun.size(), 1u);
    EXPECT_EQ(this->tally.at(TypeParam::pack, TypeParam::zone), 3);
    EXPECT_FALSE(this->query.isOpen());
}

// A pack after Stop has no hits, so no summary row needs its label.
TYPED_TEST(GameWalkTest, StopBeforeTheScanRunsNoQueryAndWritesOnlyTheEmptyLine)
{
    this->view.stop = true;
    this->setRows(this->hits(1, 40));
    this->scan();
    EXPECT_EQ(this->view.lines, std::vector<std::string>{""});
    EXPECT_EQ(this->labels[TypeParam::pack], "");
    EXPECT_EQ(this->tally.row(TypeParam::pack), TallyRow{});
    EXPECT_TRUE(this->driver->queriesRun.empty());
    EXPECT_FALSE(this->query.isOpen());
}

TYPED_TEST(GameWalkTest, ErrorsEndTheScanWhereTheyHappen)
{
    constexpr int other = TypeParam::otherZone;
    const auto& family = this->family;
    struct Case {
        const char* name;
        Rows game2;
        std::int32_t otherBefore;  // already in the tally's other zone
        // Rows delivered before the connection fails, or -1 for no failure. At 34, the 31 rows of
        // game 1 and three of game 2 have been read, hence the 3 in the other zone.
        int failAt;
        // An empty text is found in any message, so those cases ask for an Error of whatever
        // wording.
        const char* message;
        std::int32_t otherAfter;
    };
    const Case cases[] = {
        {"not an integer", {family.counted(2, "x")}, 0, -1, "", 0},
        {"out of range", {family.counted(2, "2147483648")}, 0, -1, "", 0},
        {"bad date", {family.hit(2, other, "2026-02-30")}, 0, -1, "", 0},
        // What game 2 read before the connection went stays in the tally.
        {"lost connection", this->hits(2, 5, other), 0, 34, "Lost connection", 3},
        {"tally overflow", this->hits(2, 1, other), INT32_MAX, -1, "Integer overflow", INT32_MAX},
    };
    for (const Case& c : cases) {
        this->view.lines.clear();
        // The helper expects exactly 31 in the first zone, so the sum of the case before has to
        // go.
        this->tally.clear();
        this->tally.add(TypeParam::pack, other, c.otherBefore);
        this->expectErrorInSecondGame(c.name, c.game2, c.failAt, c.message);
        EXPECT_EQ(this->tally.at(TypeParam::pack, other), c.otherAfter) << c.name;
    }
}

TYPED_TEST(GameWalkTest, TallyOverflowInTheFirstGameWritesNoLine)
{
    // With the zone already full, the first hit overflows, and neither a zone line nor the pack's
    // empty line gets written. The exception also leaves the query open, unlike a stop.
    this->tally.add(TypeParam::pack, TypeParam::zone, INT32_MAX);
    this->setRows(this->hits(1, 1));
    try {
        this->scan();
        FAIL() << "no overflow";
    } catch (const IntegerOverflow& error) {
        EXPECT_STREQ(error.what(), "Integer overflow");
    }
    EXPECT_TRUE(this->view.lines.empty());
    EXPECT_TRUE(this->query.isOpen());
}

}  // namespace
}  // namespace quarnel::testing
