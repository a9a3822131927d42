// What only the event-log scan does: its query, which event types are hits
// on which zone, which zones it reports, and the pack labels it keeps. The
// walk it shares with the hit-table scan is tried in GameWalkTest.cpp.
#include <gtest/gtest.h>

#include "unit/PackScanFixture.h"

namespace quarnel::testing {
namespace {

using EventLogScanTest = PackScanTest<EventLogFamily>;
constexpr int pack = EventLogFamily::pack;

TEST(PackEventsSql, IsTheQueryOfThePack)
{
    // Ordering by game keeps the rows of one game together.
    EXPECT_EQ(packEventsSql(7),
              "SELECT E.Game_ID, Player_ID, Event_Type, G.Start_Time, P.Description FROM "
              "vx_player_event_log E JOIN vx_game_stats G ON E.Game_ID = G.Game_ID JOIN vx_packs "
              "P ON E.Player_ID = P.Pack_ID WHERE Player_ID = 7 ORDER BY E.Game_ID");
    EXPECT_TRUE(packEventsSql(0).ends_with("WHERE Player_ID = 0 ORDER BY E.Game_ID"));
    EXPECT_TRUE(packEventsSql(59).ends_with("WHERE Player_ID = 59 ORDER BY E.Game_ID"));
}

TEST_F(EventLogScanTest, LabelIsTheDescriptionAndEmptyForAPackWithoutRows)
{
    setRows(hits(7, 31));
    scan();
    EXPECT_EQ(labels[pack], "Alpha");

    // A leftover value shows that a scan without rows clears the label instead of leaving it
    // alone.
    labels[pack] = "stale";
    setRows({});
    scan();
    EXPECT_EQ(labels[pack], "");
}

TEST_F(EventLogScanTest, NullDescriptionGivesAnEmptyLabelAndLineHead)
{
    // Lets a single hit exceed the threshold. It lies on zone 1, so the weapon, zone 0, gives the
    // first no-hit line.
    view.thresholdValue = 0;
    family.description = std::nullopt;
    setRows({family.hit(3, 1)});
    scan();
    EXPECT_EQ(labels[pack], "");
    EXPECT_EQ(view.lines.at(0),
              ": game   3 at 10/01/26 14:40:05: 1 hits on the whole pack, but no hits on the weapon.");
}

// One row is one line, and nothing in a description can drive a terminal.
TEST_F(EventLogScanTest, ControlCharactersOfADescriptionShowAsReplacementCharacters)
{
    // Each control character becomes one U+FFFD, so CR LF gives two, while the two bytes C2 9B
    // encode one character and give one. Tab stays, and so does C2 A0, the first character after
    // the C1 range.
    const std::pair<const char*, const char*> cases[] = {
        {"Red\x1b[2J", "Red\uFFFD[2J"},
        {"A\r\nB", "A\uFFFD\uFFFDB"},
        {"Tab\there", "Tab\there"},
        {"DEL\x7f C1\xc2\x9b[2J", "DEL\uFFFD C1\uFFFD[2J"},
        {"Zürich \xc2\xa0", "Zürich \xc2\xa0"},
    };
    for (const auto& [description, label] : cases) {
        family.description = description;
        setRows(hits(7, 31));
        view.lines.clear();
        scan();
        EXPECT_EQ(labels[pack], label);
        EXPECT_EQ(view.lines.at(0).substr(0, labels[pack].size() + 1), labels[pack] + ":");
    }
}

TEST_F(EventLogScanTest, ZonesFourAndFiveAreNeverReported)
{
    // Two hits on each of the five tested zones make 10, above 5, so the game is examined yet
    // misses nothing.
    view.thresholdValue = 5;
    setRows(hits(1, 2, 0) + hits(1, 2, 1) + hits(1, 2, 2) + hits(1, 2, 3) + hits(1, 2, 6));
    scan();
    EXPECT_EQ(view.lines, std::vector<std::string>{""});

    view.lines.clear();
    // Now all 8 hits lie on zones 4 and 5. They lift the game over the threshold but spare no
    // tested zone, so all five are reported.
    setRows(hits(2, 4, 4) + hits(2, 4, 5));
    scan();
    ASSERT_EQ(view.lines.size(), 6u);
    const char* zones[] = {"weapon.", "front.", "left front shoulder.", "right front shoulder.",
                           "back."};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(view.lines[i].ends_with(std::string("no hits on the ") + zones[i]))
            << view.lines[i];
}

TEST_F(EventLogScanTest, OnlyEventTypes14To27CountAsHitsOnTypeMod7)
{
    Rows rows;
    // The first five rows must count nothing. Without the range check, 28, -14 and 0 would land on
    // zone 0 and 13 on zone 6, as their remainders by 7 are 0 and 6.
    for (const Cell& type : {Cell("13"), Cell("28"), Cell("-14"), Cell(std::nullopt), Cell("0"),
                             Cell("14"), Cell("21"), Cell("20"), Cell("27"), Cell("27"),
                             Cell("18"), Cell("26")})
        rows.push_back(family.event(1, type));
    setRows(rows);
    scan();
    // 14 and 21 give zone 0 its 2, 18 goes to zone 4, 26 to zone 5, and 20 with both 27s gives
    // zone 6 its 3.
    EXPECT_EQ(tally.row(pack), (TallyRow{2, 0, 0, 0, 1, 1, 3}));
}

}  // namespace
}  // namespace quarnel::testing
