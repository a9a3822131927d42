/*
 * Scans one pack's rows of the event log through an in-memory driver and checks the lines, the
 * tally, the label and whether the query is left open. setEvents() stores rows under the exact
 * text that packEventsSql() gives; scan() then works on the fixture's own query, view, tally and
 * labels, which the test reads back. That state outlives a scan, so a test that scans several
 * times clears what it compares in between. A threshold, a stop or an old tally is put in place
 * before scan().
 */
#include <gtest/gtest.h>

#include "gamedb/Connection.h"
#include "gamedb/Error.h"
#include "scan/ScanPackEvents.h"
#include "support/MemoryDriver.h"
#include "support/RecordingView.h"

namespace quarnel {
namespace {

using testing::Cell;
using testing::MemoryDriver;
using testing::RecordingView;

constexpr int pack = 7;

// One event row: game, event type (nullopt for NULL), start time.
struct Event {
    int game;
    Cell eventType;
    Cell startTime = "2026-10-01 14:40:05";
};

// `count` events of one game and type.
std::vector<Event> events(int game, int eventType, int count,
                          const char* startTime = "2026-10-01 14:40:05")
{
    return std::vector<Event>(count, Event{game, std::to_string(eventType), startTime});
}

// Puts b's rows after a's, so a chain keeps the games in the order written. Nothing in setEvents()
// sorts them by Game_ID.
std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ScanPackEventsTest : public ::testing::Test {
protected:
    ScanPackEventsTest()
    {
        // "mysql" is a name of the event-log family, whose tables the scan's query reads.
        connection.setProtocol("mysql");
        connection.connect();
    }

    // Replaces the result of the pack's query. Each row gets the same description, NULL if the
    // pointer is null. A failAt set on the result earlier stays as it was.
    void setEvents(const std::vector<Event>& rows, const char* description = "Alpha")
    {
        auto& table = driver->results[packEventsSql(pack)];
        table.columns = {"Game_ID", "Player_ID", "Event_Type", "Start_Time", "Description"};
        table.rows.clear();
        for (const auto& row : rows)
            table.rows.push_back(
                {std::to_string(row.game), std::to_string(pack), row.eventType, row.startTime,
                 description ? Cell(description) : std::nullopt});
    }

    void scan() { ScanPackEvents(pack, ScanContext{query, view, tally, labels, locale}); }

    // The order of these members matters: the connection is built on the driver and the query on
    // the connection, and they are destroyed in reverse.
    std::shared_ptr<MemoryDriver> driver = std::make_shared<MemoryDriver>();
    gamedb::Connection connection{testing::loaderFor(driver)};
    gamedb::ReadOnlyQuery query{connection};
    RecordingView view;
    HitTally tally;
    PackLabels labels;
    UserLocale locale{"C"};
};

TEST(PackEventsSql, IsTheQueryOfThePack)
{
    // setEvents() takes its key from the same function, so the other tests would not notice a
    // changed query. The scan relies on ORDER BY, as it ends a game when Game_ID changes.
    EXPECT_EQ(packEventsSql(7),
              "SELECT E.Game_ID, Player_ID, Event_Type, G.Start_Time, P.Description FROM "
              "vx_player_event_log E JOIN vx_game_stats G ON E.Game_ID = G.Game_ID JOIN vx_packs "
              "P ON E.Player_ID = P.Pack_ID WHERE Player_ID = 7 ORDER BY E.Game_ID");
    EXPECT_TRUE(packEventsSql(0).ends_with("WHERE Player_ID = 0 ORDER BY E.Game_ID"));
    EXPECT_TRUE(packEventsSql(59).ends_with("WHERE Player_ID = 59 ORDER BY E.Game_ID"));
}

TEST_F(ScanPackEventsTest, PackWithoutRowsWritesOneEmptyLineAndAnEmptyLabel)
{
    // An old label, to show that a scan without rows empties it instead of leaving it.
    labels[pack] = "stale";
    setEvents({});
    scan();
    EXPECT_EQ(view.lines, std::vector<std::string>{""});
    EXPECT_EQ(labels[pack], "");
    EXPECT_EQ(tally.row(pack), (std::array<std::int32_t, 7>{}));
    EXPECT_FALSE(query.isOpen());
}

TEST_F(ScanPackEventsTest, GameAboveThresholdListsEachTestedZoneWithoutHits)
{
    // 31 hits, all on the front: zones 0, 2, 3 and 6 report; 4 and 5 never.
    setEvents(events(7, 15, 31));
    scan();
    EXPECT_EQ(view.text(),
              "Alpha: game   7 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the weapon.\n"
              "Alpha: game   7 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the left front shoulder.\n"
              "Alpha: game   7 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the right front shoulder.\n"
              "Alpha: game   7 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the back.\n"
              "\n");
    EXPECT_EQ(labels[pack], "Alpha");
}

// One row is one line, and nothing in a description can drive a terminal.
TEST_F(ScanPackEventsTest, ControlCharactersOfADescriptionShowAsReplacementCharacters)
{
    // Each control character becomes one U+FFFD: CR and LF give two, while the bytes C2 9B give
    // one, as together they encode U+009B. A tab stays, and so does C2 A0, which is U+00A0, the
    // first code point after the C1 controls.
    const std::pair<const char*, const char*> cases[] = {
        {"Red\x1b[2J", "Red\uFFFD[2J"},
        {"A\r\nB", "A\uFFFD\uFFFDB"},
        {"Tab\there", "Tab\there"},
        {"DEL\x7f C1\xc2\x9b[2J", "DEL\uFFFD C1\uFFFD[2J"},
        {"Zürich \xc2\xa0", "Zürich \xc2\xa0"},
    };
    for (const auto& [description, label] : cases) {
        setEvents(events(7, 15, 31), description);
        view.lines.clear();
        scan();
        EXPECT_EQ(labels[pack], label);
        EXPECT_EQ(view.lines.at(0).substr(0, labels[pack].size() + 1), labels[pack] + ":");
    }
}

TEST_F(ScanPackEventsTest, ThresholdDecidesWhichGamesReport)
{
    struct Case {
        int hits;
        std::int32_t threshold;
        std::size_t lines;  // including the pack's empty line
    };
    // The hits must be above the threshold: 30 against 30 writes just the empty line, 31 against
    // 30 adds a line for each of four zones. Against -1 even 0 hits are enough, and all five
    // tested zones lack hits: 5 + 1 = 6.
    for (const Case c : {Case{30, 30, 1}, Case{31, 30, 5}, Case{1, 0, 5}, Case{0, 0, 1}, Case{0, -1, 6}}) {
        view.lines.clear();
        view.thresholdValue = c.threshold;
        // Non-hit events keep the game in the result when it has no hits.
        setEvents(events(1, 15, c.hits) + events(1, 3, 2));
        scan();
        EXPECT_EQ(view.lines.size(), c.lines) << c.hits << " hits, threshold " << c.threshold;
    }
}

TEST_F(ScanPackEventsTest, ZonesFourAndFiveAreNeverReported)
{
    view.thresholdValue = 5;
    setEvents(events(1, 14, 2) + events(1, 15, 2) + events(1, 16, 2) + events(1, 17, 2) +
              events(1, 20, 2));
    scan();
    EXPECT_EQ(view.lines, std::vector<std::string>{""});

    view.lines.clear();
    // Types 18 and 26 are zones 4 and 5, and their 8 hits do count towards the total. The front
    // reports too, although game 1 left front hits in the tally: a zone is judged by the game's
    // own hits.
    setEvents(events(2, 18, 4) + events(2, 26, 4));
    scan();
    ASSERT_EQ(view.lines.size(), 6u);
    const char* zones[] = {"weapon.", "front.", "left front shoulder.", "right front shoulder.",
                           "back."};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(view.lines[i].ends_with(std::string("no hits on the ") + zones[i]))
            << view.lines[i];
}

TEST_F(ScanPackEventsTest, OnlyEventTypes14To27CountAsHitsOnTypeMod7)
{
    // 13 and 28 lie just outside the range. Without the range test, 28, -14, 0 and the NULL that
    // reads as 0 would all give 0 with % 7 and swell zone 0. Counted are 14 and 21 in zone 0, 18
    // in 4, 26 in 5, and 20, 27 and 27 in 6.
    setEvents({{1, "13"}, {1, "28"}, {1, "-14"}, {1, std::nullopt}, {1, "0"}, {1, "14"},
               {1, "21"}, {1, "20"}, {1, "27"}, {1, "27"}, {1, "18"}, {1, "26"}});
    scan();
    EXPECT_EQ(tally.row(pack), (std::array<std::int32_t, 7>{2, 0, 0, 0, 1, 1, 3}));
}

TEST_F(ScanPackEventsTest, EveryGameAddsToTheTallyWhateverTheThreshold)
{
    view.thresholdValue = 1000;
    // Types 15 and 22 are both zone 1, so 3 + 4 + 5 hits join the 10 added below: 22.
    setEvents(events(1, 15, 3) + events(2, 15, 4) + events(3, 22, 5));
    tally.add(pack, 1, 10);
    scan();
    EXPECT_EQ(tally.at(pack, 1), 22);
    EXPECT_EQ(view.lines, std::vector<std::string>{""});
}

TEST_F(ScanPackEventsTest, EachLineShowsItsOwnGamesStartAndId)
{
    view.thresholdValue = 1;
    const std::vector<Event> rows = [] {
        std::vector<Event> all;
        for (int i = 0; i < 2; ++i) {
            all.push_back({7, "15", "2026-10-01 14:40:05"});
            all.push_back({1234, "15", "2026-10-02 00:00:00"});
        }
        return all;
    }();
    // Rows arrive ordered by game; a game ends when Game_ID changes.
    setEvents({rows[0], rows[2], rows[1], rows[3]});
    scan();
    ASSERT_EQ(view.lines.size(), 9u);
    EXPECT_EQ(view.lines[0],
              "Alpha: game   7 at 10/01/26 14:40:05: 2 hits on the whole pack, but no hits on the weapon.");
    EXPECT_EQ(view.lines[4],
              "Alpha: game 1234 at 10/02/26: 2 hits on the whole pack, but no hits on the weapon.");
}

TEST_F(ScanPackEventsTest, NullsReadAsZeroEmptyTextAndDayZero)
{
    view.thresholdValue = 0;
    setEvents({{3, "15", std::nullopt}}, nullptr);
    scan();
    EXPECT_EQ(view.lines[0],
              ": game   3 at 12/30/99: 1 hits on the whole pack, but no hits on the weapon.");
}

TEST_F(ScanPackEventsTest, StopFinishesTheGameInProgress)
{
    view.thresholdValue = 1;
    setEvents(events(1, 15, 3) + events(2, 15, 3));
    view.onRow = [](RecordingView& v) {
        if (v.rowsRead == 1)
            v.stop = true;
    };
    scan();
    // Game 1 is counted in full and reported; game 2 is never read.
    EXPECT_EQ(tally.at(pack, 1), 3);
    EXPECT_EQ(view.lines.size(), 5u);
    EXPECT_EQ(view.lines.back(), "");
    EXPECT_FALSE(query.isOpen());
}

// A pack after Stop has no hits, so no summary row needs its label.
TEST_F(ScanPackEventsTest, StopBeforeTheScanRunsNoQueryAndWritesOnlyTheEmptyLine)
{
    view.stop = true;
    setEvents(events(1, 15, 40));
    scan();
    EXPECT_EQ(view.lines, std::vector<std::string>{""});
    EXPECT_EQ(labels[pack], "");
    EXPECT_EQ(tally.row(pack), (std::array<std::int32_t, zoneCount>{}));
    EXPECT_TRUE(driver->queriesRun.empty());
    EXPECT_FALSE(query.isOpen());
}

TEST_F(ScanPackEventsTest, ThresholdIsReadAfterTheGamesLastRow)
{
    setEvents(events(1, 15, 5));
    view.thresholdValue = 100;
    // The threshold falls from 100 to 4 at the game's last row, and 5 hits are above 4. A value
    // read when the game began would have left just the empty line.
    view.onRow = [](RecordingView& v) {
        if (v.rowsRead == 5)
            v.thresholdValue = 4;
    };
    scan();
    EXPECT_EQ(view.lines.size(), 5u);
}

TEST_F(ScanPackEventsTest, ErrorsEndTheScanWhereTheyHappen)
{
    struct Case {
        const char* name;
        std::vector<Event> rows;
        int failAt;
    };
    // Game 1 reports in full, then game 2 fails: on a type that is no number, on one just above
    // INT32_MAX, on a day that does not exist, or on a driver failure after 60 of the 80 rows. A
    // failAt of -1 means no such failure.
    const Case cases[] = {
        {"not an integer", events(1, 15, 40) + std::vector<Event>{{2, "x"}}, -1},
        {"out of range", events(1, 15, 40) + std::vector<Event>{{2, "2147483648"}}, -1},
        {"bad date", events(1, 15, 40) + std::vector<Event>{{2, "15", "2026-02-30"}}, -1},
        {"lost connection", events(1, 15, 40) + events(2, 15, 40), 60},
    };
    for (const auto& c : cases) {
        view.lines.clear();
        tally = {};
        setEvents(c.rows);
        // Set in every case, because setEvents() does not reset it and the last value would carry
        // over.
        driver->results[packEventsSql(pack)].failAt = c.failAt;
        EXPECT_THROW(scan(), Error) << c.name;
        // Game 1 was reported; the pack's empty line is missing; the query stays open.
        EXPECT_EQ(view.lines.size(), 4u) << c.name;
        EXPECT_NE(view.lines.back(), "") << c.name;
        EXPECT_TRUE(query.isOpen()) << c.name;
        // Not exactly 40: rows of game 2 read before the error may be in the tally already.
        EXPECT_GE(tally.at(pack, 1), 40) << c.name;
        query.close();
    }
}

TEST_F(ScanPackEventsTest, TallyOverflowIsAnError)
{
    // Zone 1 of the tally is full, so a single front hit, type 15, can no longer be added.
    tally.add(pack, 1, INT32_MAX);
    setEvents(events(1, 15, 1));
    try {
        scan();
        FAIL() << "no overflow";
    } catch (const IntegerOverflow& error) {
        EXPECT_STREQ(error.what(), "Integer overflow");
    }
    EXPECT_TRUE(view.lines.empty());
}

}  // namespace
}  // namespace quarnel
