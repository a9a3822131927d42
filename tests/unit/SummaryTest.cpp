#include <gtest/gtest.h>

#include <cstring>

#include "report/Summary.h"
#include "support/RecordingView.h"

namespace quarnel {
namespace {

using gamedb::Family;
using testing::RecordingView;

struct ShareCase {
    std::int32_t count;
    std::int32_t total;
    const char* expected;
};

TEST(ShareText, RoundsHalvesAwayFromZeroOn18Digits)
{
    // The halves matter most: 3 of 2000 is exactly 0.15 % and must give 0.2, though the nearest
    // double to 0.15 lies just below the half. Negative shares round away from zero too, -2.25 to
    // -2.3, while -0.005 gives 0.0 without a minus sign. INT32_MAX of 1 needs more than 32 bits
    // once it is multiplied by 100.
    const ShareCase cases[] = {
        {9, 400, "2.3"},     {89, 400, "22.3"},  {3, 2000, "0.2"},   {249, 2000, "12.5"},
        {1, 20000, "0.0"},   {1, 3, "33.3"},     {2, 3, "66.7"},     {400, 400, "100.0"},
        {0, 152, "0.0"},     {41, 152, "27.0"},  {12, 145, "8.3"},   {1, 2000, "0.1"},
        {-1, 3, "-33.3"},    {-1, 20000, "0.0"}, {5, -3, "-166.7"},  {-9, 400, "-2.3"},
        {INT32_MAX, 1, "214748364700.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shareText(c.count, c.total, "."), c.expected) << c.count << " of " << c.total;
}

TEST(ShareText, UsesTheGivenDecimalSeparator)
{
    EXPECT_EQ(shareText(41, 152, ","), "27,0");
}

class SummaryTest : public ::testing::Test {
protected:
    // Counts are given in zone order, which is also the order of the printed columns.
    void setRow(int pack, std::array<std::int32_t, zoneCount> counts)
    {
        for (int zone = 0; zone < zoneCount; ++zone)
            tally.add(pack, zone, counts[zone]);
    }
    // Returns the view's whole text, so a test that prints more than once has to clear the view in
    // between.
    std::string print(gamedb::Family family, const UserLocale& locale)
    {
        appendSummary(family, tally, labels, locale, view);
        return view.text();
    }

    UserLocale cLocale{"C"};
    HitTally tally;
    PackLabels labels;
    RecordingView view;
};

TEST_F(SummaryTest, HitTableLayout)
{
    // No labels are set, so the names come from the pack ids: the remainder by 3 picks Red, Blu or
    // Yel, and the quotient plus one is the number. Id 3 thus becomes "Red  2". The first and last
    // zones have no heading in this family, yet their columns are printed.
    setRow(0, {0, 41, 37, 29, 33, 12, 0});
    setRow(1, {0, 18, 0, 22, 25, 9, 0});
    setRow(3, {0, 9, 111, 100, 89, 91, 0});
    EXPECT_EQ(print(Family::hitTable, cLocale),
              "\n"
              " Pack                Chest    Back    Left   Right   Laser           Total\n"
              "------      ------   -----   -----  ------   -----  ------    ----   -----\n"
              "Red  1:          0      41      37      29      33      12       0     152\n"
              "Blu  1:          0      18       0      22      25       9       0      74\n"
              "Red  2:          0       9     111     100      89      91       0     400\n"
              "\n"
              "Red  1:       0.0%   27.0%   24.3%   19.1%   21.7%    7.9%    0.0%     152\n"
              "Blu  1:       0.0%   24.3%    0.0%   29.7%   33.8%   12.2%    0.0%      74\n"
              "Red  2:       0.0%    2.3%   27.8%   25.0%   22.3%   22.8%    0.0%     400\n");
}

TEST_F(SummaryTest, EventLogLayout)
{
    // This family takes its row names from the labels, looked up by pack id.
    labels[4] = "Alpha";
    labels[9] = "Bravo";
    labels[20] = "Charlie";  // no hits: left out of both tables
    setRow(4, {12, 40, 22, 19, 17, 0, 35});
    setRow(9, {0, 33, 28, 25, 21, 24, 30});
    EXPECT_EQ(print(Family::eventLog, cLocale),
              "\n"
              " Pack       Weapon   Front   LeftF  RightF   LeftR  RightR    Back   Total\n"
              "------      ------   -----   -----  ------   -----  ------    ----   -----\n"
              "Alpha:          12      40      22      19      17       0      35     145\n"
              "Bravo:           0      33      28      25      21      24      30     161\n"
              "\n"
              "Alpha:        8.3%   27.6%   15.2%   13.1%   11.7%    0.0%   24.1%     145\n"
              "Bravo:        0.0%   20.5%   17.4%   15.5%   13.0%   14.9%   18.6%     161\n");
}

TEST_F(SummaryTest, EmptyTallyGivesFourLines)
{
    // The heading and dashes do not depend on there being rows. The second table has no heading of
    // its own, so just its leading blank line remains.
    print(Family::eventLog, cLocale);
    EXPECT_EQ(view.lines, (std::vector<std::string>{
                              "",
                              " Pack       Weapon   Front   LeftF  RightF   LeftR  RightR    Back   Total",
                              "------      ------   -----   -----  ------   -----  ------    ----   -----",
                              ""}));
}

TEST_F(SummaryTest, LabelsArePaddedToTenCharactersAndNeverCut)
{
    // A row is a name field of 10 and eight cells of 8, 74 in all. The colon counts towards the
    // 10: nine characters just fit, twelve make 13 and push the row to 77. Padding counts
    // characters while size() counts bytes, hence 3 more for the umlauts.
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 74}, {"Nine12345", 74}, {"Twelve123456", 77}, {"Äöü", 74 + 3 /* bytes */},
    };
    for (const auto& [label, length] : cases) {
        // View and tally outlive the loop pass; without both resets the earlier rows and counts
        // would add to this case.
        view.lines.clear();
        tally = {};
        labels[0] = label;
        setRow(0, {1, 1, 1, 1, 1, 1, 1});
        print(Family::eventLog, cLocale);
        ASSERT_EQ(view.lines.size(), 6u);
        EXPECT_EQ(view.lines[3].size(), length) << label;
        EXPECT_EQ(view.lines[5].size(), length) << label;
        EXPECT_EQ(view.lines[3].substr(0, std::strlen(label) + 1), std::string(label) + ":");
    }
}

TEST_F(SummaryTest, HitTableRowsFollowPackIdsSoTeamsAlternate)
{
    // The ids are added out of order to show that the rows are sorted by id, not by insertion.
    for (int pack : {59, 2, 1, 0, 57})
        setRow(pack, {0, 1, 0, 0, 0, 0, 0});
    print(Family::hitTable, cLocale);
    std::vector<std::string> labelsSeen;
    // Rows start after the blank line, heading and dashes, and end at the blank line before the
    // shares.
    for (std::size_t i = 3; i < view.lines.size() && !view.lines[i].empty(); ++i)
        labelsSeen.push_back(view.lines[i].substr(0, 10));
    EXPECT_EQ(labelsSeen, (std::vector<std::string>{"Red  1:   ", "Blu  1:   ", "Yel  1:   ",
                                                    "Red 20:   ", "Yel 20:   "}));
}

TEST_F(SummaryTest, WideCountsWidenTheirCells)
{
    setRow(0, {123456789, 0, 0, 0, 0, 0, 0});
    print(Family::hitTable, cLocale);
    // Nine digits overflow a cell of 8: the first count moves the rest one place right, and the
    // total touches the 0 before it.
    EXPECT_EQ(view.lines[3],
              "Red  1:   123456789       0       0       0       0       0       0123456789");
    EXPECT_EQ(view.lines[5],
              "Red  1:     100.0%    0.0%    0.0%    0.0%    0.0%    0.0%    0.0%123456789");
}

TEST_F(SummaryTest, RowsWithATotalOfZeroOrLessAreLeftOut)
{
    // The three totals are 0, -1 and 2, so pack 2 alone is printed. Its shares are taken of 2: 3
    // gives 150.0 % and -1 gives -50.0 %.
    setRow(0, {5, -5, 0, 0, 0, 0, 0});
    setRow(1, {0, -1, 0, 0, 0, 0, 0});
    setRow(2, {0, 3, -1, 0, 0, 0, 0});
    print(Family::hitTable, cLocale);
    ASSERT_EQ(view.lines.size(), 6u);
    EXPECT_EQ(view.lines[3].substr(0, 7), "Yel  1:");
    EXPECT_EQ(view.lines[5],
              "Yel  1:       0.0%  150.0%  -50.0%    0.0%    0.0%    0.0%    0.0%       2");
}

TEST_F(SummaryTest, CommaLocaleChangesSharesOnly)
{
    UserLocale german("de_DE.UTF-8");
    // The same counts as the first pack of HitTableLayout, so the two outputs can be compared
    // directly.
    setRow(0, {0, 41, 37, 29, 33, 12, 0});
    print(Family::hitTable, german);
    EXPECT_EQ(view.lines[3],
              "Red  1:          0      41      37      29      33      12       0     152");
    EXPECT_EQ(view.lines[5],
              "Red  1:       0,0%   27,0%   24,3%   19,1%   21,7%    7,9%    0,0%     152");
}

TEST_F(SummaryTest, RowTotalOverflowStopsAtThatRow)
{
    setRow(0, {1, 0, 0, 0, 0, 0, 0});
    // INT32_MAX + 1 does not fit the row total. Pack 0 has already been written by then and stays
    // in the view.
    setRow(1, {INT32_MAX, 1, 0, 0, 0, 0, 0});
    try {
        print(Family::hitTable, cLocale);
        FAIL() << "no overflow";
    } catch (const IntegerOverflow& error) {
        EXPECT_STREQ(error.what(), "Integer overflow");
    }
    ASSERT_EQ(view.lines.size(), 4u);  // blank, heading, dashes, pack 0
    EXPECT_EQ(view.lines[3].substr(0, 7), "Red  1:");
}

}  // namespace
}  // namespace quarnel
