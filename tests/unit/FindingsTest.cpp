#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "report/Findings.h"
#include "report/FindingsWriters.h"
#include "run/RunDriver.h"
#include "scan/EventLogScan.h"
#include "scan/HitTableScan.h"
#include "scan/StartFilter.h"
#include "support/MemoryDriver.h"
#include "support/RunOnce.h"

namespace quarnel {
namespace {

using gamedb::Family;
using testing::Cell;
using testing::MemoryDriver;
using testing::RecordingView;

// One game of the pack under test: its start time and the counts of the
// five tested zones in the report's order (the event log's weapon, front,
// left front shoulder, right front shoulder, back; the hit table's five
// locations). A count of nullopt is a NULL location in the hit table.
struct Game {
    int id;
    std::array<std::optional<int>, 5> counts;
    Cell start = "2026-10-01 14:40:05";
};

// The event-log zone of each tested zone.
constexpr int eventZones[5] = {0, 1, 2, 3, 6};

// Pack id 0 is loop index 0 in both families: "Pack 0" and "Red  1".
class FindingsTest : public ::testing::TestWithParam<bool> {
protected:
    FindingsTest()
    {
        view.protocol = eventLog() ? "mysql" : "firebird-2.0";
        view.thresholdValue = 3;
        findings.run.deadAfter = 2;
        for (int pack = 0; pack < packCount; ++pack)
            setGames(pack, {});
    }

    bool eventLog() const { return GetParam(); }

    testing::Table& table(int pack)
    {
        return driver->results[eventLog() ? packEventsSql(pack) : packHitsSql(pack)];
    }

    void setGames(int pack, const std::vector<Game>& games)
    {
        testing::Table& rows = table(pack);
        rows.rows.clear();
        if (eventLog()) {
            rows.columns = {"Game_ID", "Player_ID", "Event_Type", "Start_Time", "Description"};
            const std::string description = "Pack " + std::to_string(pack);
            for (const Game& game : games) {
                const auto add = [&](Cell eventType) {
                    rows.rows.push_back({std::to_string(game.id), std::to_string(pack),
                                         eventType, game.start, description});
                };
                // A row that counts nothing, so a game without hits still has one.
                add(std::nullopt);
                for (int zone = 0; zone < 5; ++zone)
                    for (int i = 0; i < game.counts[zone].value_or(0); ++i)
                        add(std::to_string(14 + eventZones[zone]));
            }
        } else {
            rows.columns = {"Game_ID",    "Location_1", "Location_2", "Location_3",
                            "Location_4", "Location_5", "Start_Time"};
            for (const Game& game : games) {
                testing::Row row{std::to_string(game.id)};
                for (const auto& count : game.counts)
                    row.push_back(count ? Cell(std::to_string(*count)) : std::nullopt);
                row.push_back(game.start);
                rows.rows.push_back(std::move(row));
            }
        }
    }

    std::string run()
    {
        RunDriver driver{Settings{}, locale, testing::loaderFor(this->driver)};
        RunOptions options;
        options.observer = &findings;
        return testing::errorOf(driver.run(view, options));
    }

    const SensorFindings& sensor(int zone, int pack = 0)
    {
        for (const PackFindings& found : findings.packs())
            if (found.pack == pack)
                return found.sensors.at(zone);
        ADD_FAILURE() << "pack " << pack << " has no findings";
        static const SensorFindings none;
        return none;
    }

    std::shared_ptr<MemoryDriver> driver = std::make_shared<MemoryDriver>();
    UserLocale locale{"C"};
    RecordingView view;
    Findings findings;
};

INSTANTIATE_TEST_SUITE_P(BothFamilies, FindingsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "EventLog" : "HitTable"; });

const DateTime start{2026, 10, 1, 14, 40, 5};

std::optional<GameMark> mark(int game, std::optional<DateTime> when = start)
{
    return GameMark{game, when};
}

std::string describe(const std::optional<GameMark>& value)
{
    if (!value)
        return "null";
    return "game " + std::to_string(value->game) + (value->start ? " with start" : " without start");
}

TEST_P(FindingsTest, SensorsAsTheWalkSawThem)
{
    struct Case {
        const char* name;
        std::vector<Game> games;
        // Of the first tested zone:
        int gamesWithoutHit;
        std::optional<GameMark> lastHit;
        int silentGames;
        std::optional<GameMark> silentSince;
        std::int64_t silentHits;
    };
    // The silence counts every game with hits, above the threshold (3) or
    // not; a game without hits on the pack is no part of it.
    const Case cases[] = {
        {"never hit", {{1, {0, 4, 0, 0, 0}}, {2, {0, 4, 0, 0, 0}}, {3, {0, 1, 0, 0, 0}}},
         2, std::nullopt, 3, mark(1), 9},
        {"hit only below the threshold",
         {{1, {1, 1, 0, 0, 0}}, {2, {0, 5, 0, 0, 0}}, {3, {0, 5, 0, 0, 0}}},
         2, mark(1), 2, mark(2), 10},
        {"hit in the last game", {{1, {0, 4, 0, 0, 0}}, {2, {0, 4, 0, 0, 0}}, {3, {1, 4, 0, 0, 0}}},
         2, mark(3), 0, std::nullopt, 0},
        {"a game without hits is not silent", {{1, {1, 4, 0, 0, 0}}, {2, {0, 0, 0, 0, 0}},
                                               {3, {0, 2, 0, 0, 0}}},
         0, mark(1), 1, mark(3), 2},
        {"null start times: a silence since a game without one",
         {{1, {2, 4, 0, 0, 0}, std::nullopt}, {2, {0, 4, 0, 0, 0}, std::nullopt},
          {3, {0, 4, 0, 0, 0}}},
         2, mark(1, std::nullopt), 2, mark(2, std::nullopt), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        findings = Findings();
        findings.run.deadAfter = 2;
        setGames(0, c.games);
        ASSERT_EQ(run(), "");
        const SensorFindings& first = sensor(0);
        EXPECT_EQ(first.gamesWithoutHit, c.gamesWithoutHit);
        EXPECT_EQ(describe(first.lastHit), describe(c.lastHit));
        EXPECT_EQ(first.silentGames, c.silentGames);
        EXPECT_EQ(describe(first.silentSince), describe(c.silentSince));
        EXPECT_EQ(first.silentHits, c.silentHits);
        // The no-hit lines of the report are the no-hit games' zones.
        int lines = 0;
        for (const NoHitGame& game : findings.packs().front().noHitGames)
            lines += std::popcount(game.zones);
        int reported = 0;
        for (const std::string& line : view.lines)
            reported += line.find("but no hits on the") != std::string::npos;
        EXPECT_EQ(lines, reported);
        view.lines.clear();
    }
}

TEST_P(FindingsTest, PacksCountTheirGamesAndHits)
{
    setGames(0, {{7, {1, 4, 0, 0, 0}}, {8, {0, 1, 1, 0, 0}}, {9, {0, 0, 0, 0, 9}}});
    setGames(2, {{7, {0, 0, 0, 0, 1}}});
    ASSERT_EQ(run(), "");
    ASSERT_EQ(findings.packs().size(), 2u);
    const PackFindings& pack = findings.packs()[0];
    EXPECT_EQ(pack.pack, 0);
    EXPECT_EQ(pack.label, eventLog() ? "Pack 0" : "Red  1");
    EXPECT_EQ(pack.games, 3);
    EXPECT_EQ(pack.gamesAboveThreshold, 2);
    EXPECT_EQ(pack.total, 16);
    const std::array<std::int32_t, zoneCount> hits =
        eventLog() ? std::array<std::int32_t, zoneCount>{1, 5, 1, 0, 0, 0, 9}
                   : std::array<std::int32_t, zoneCount>{0, 1, 5, 1, 0, 9, 0};
    EXPECT_EQ(pack.hits, hits);
    ASSERT_EQ(pack.noHitGames.size(), 2u);
    EXPECT_EQ(pack.noHitGames[0].game.game, 7);
    EXPECT_EQ(pack.noHitGames[0].total, 5);
    EXPECT_EQ(pack.noHitGames[0].zones, 0b11100u);
    EXPECT_EQ(pack.noHitGames[1].zones, 0b01111u);
    // Game 9 hit the last zone: it is not silent, the others are.
    EXPECT_EQ(sensor(4).silentGames, 0);
    EXPECT_EQ(sensor(3).silentGames, 3);
    EXPECT_EQ(sensor(2).silentGames, 1);
    // One day, one week: 2026-10-01 is a Thursday.
    ASSERT_EQ(pack.weeks.size(), 1u);
    EXPECT_EQ(pack.weeks[0].monday, std::chrono::sys_days(std::chrono::year{2026} /
                                                          std::chrono::September / 28));
    EXPECT_EQ(pack.weeks[0].games, 3);
    EXPECT_EQ(pack.weeks[0].total, 16);
    for (int zone = 0; zone < zoneCount; ++zone)
        EXPECT_EQ(pack.weeks[0].hits[zone], pack.hits[zone]) << zone;
    ASSERT_EQ(pack.days.size(), 1u);
    EXPECT_EQ(pack.days[0].total, 16);
    EXPECT_EQ(pack.days[0].hits[1], 5);
    EXPECT_EQ(findings.packs()[1].label, eventLog() ? "Pack 2" : "Yel  1");
}

TEST_P(FindingsTest, ThresholdIsTheOneTheScanReadForEachGame)
{
    setGames(0, {{1, {0, 4, 0, 0, 0}}, {2, {0, 4, 0, 0, 0}}});
    // Raised after the first game's rows: the second game is below it.
    const long firstGameRows = eventLog() ? 5 : 1;
    view.onRow = [=](RecordingView& v) { v.thresholdValue = v.rowsRead > firstGameRows ? 10 : 3; };
    ASSERT_EQ(run(), "");
    EXPECT_EQ(findings.packs().front().gamesAboveThreshold, 1);
    EXPECT_EQ(sensor(0).gamesWithoutHit, 1);
}

TEST_P(FindingsTest, StopEndsTheFindingsWithTheGameBeingRead)
{
    setGames(0, {{1, {0, 4, 0, 0, 0}}, {2, {0, 4, 0, 0, 0}}, {3, {0, 4, 0, 0, 0}}});
    setGames(1, {{1, {0, 4, 0, 0, 0}}});
    const long inGameTwo = eventLog() ? 6 : 2;
    view.onRow = [=](RecordingView& v) { v.stop = v.stop || v.rowsRead == inGameTwo; };
    ASSERT_EQ(run(), "");
    ASSERT_EQ(findings.packs().size(), 1u);
    EXPECT_EQ(findings.packs()[0].games, 2);
    EXPECT_EQ(sensor(0).silentGames, 2);
}

TEST_P(FindingsTest, ErrorKeepsTheGamesReadBeforeIt)
{
    setGames(0, {{1, {0, 4, 0, 0, 0}}, {2, {0, 4, 0, 0, 0}}, {3, {0, 4, 0, 0, 0}}});
    // The event log fails inside game 3; the hit table when it reads game 3's
    // row to learn that game 2 has ended, so game 2 is not walked either.
    table(0).failAt = eventLog() ? 12 : 2;
    EXPECT_NE(run(), "");
    findings.run.error = "Lost connection \"here\"\n";
    ASSERT_EQ(findings.packs().size(), 1u);
    EXPECT_EQ(findings.packs()[0].games, eventLog() ? 2 : 1);
    // The rows of game 3 read before the error are in the tally, as in the summary.
    EXPECT_EQ(findings.packs()[0].total, eventLog() ? 9 : 8);
    const std::string json = findingsDocument(OutputFormat::json, findings);
    // The run's end comes last, after the packs.
    EXPECT_TRUE(json.ends_with("]}\n  ],\n  \"complete\": false,\n"
                               "  \"error\": \"Lost connection \\\"here\\\"\\n\"\n}\n"))
        << json;
}

TEST_P(FindingsTest, PackWhoseFirstGameFailedIsNotListed)
{
    setGames(0, {{1, {0, 4, 0, 0, 0}}, {2, {0, 4, 0, 0, 0}}});
    // Fails while game 1 is read: the pack's walk began, no game ended.
    table(0).failAt = 1;
    EXPECT_NE(run(), "");
    EXPECT_TRUE(findings.packs().empty());
    EXPECT_NE(findingsDocument(OutputFormat::json, findings).find("\"packs\": [],\n"),
              std::string::npos);
}

// A document written by a run is the document of the whole run, byte for
// byte, with the lines of a pack's no-hit games put aside in a temporary
// file (in memory when none can be made) as the pack ends: the findings no
// longer hold them, and nothing is written before the scans end, when the
// shares are known. Pack 0 has enough no-hit games to fill several blocks.
TEST_P(FindingsTest, DocumentsWaitForTheScansWithNoHitGamesPutAside)
{
    std::vector<Game> many;
    for (int id = 1; id <= 1500; ++id)
        many.push_back({id, {0, 4, 0, 0, 0}});
    many.push_back({1501, {1, 4, 0, 0, 0}});
    const std::string folder = ::testing::TempDir() + "findings-spool";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::string tmpdir;
        bool onDisk;
    };
    const Case cases[] = {{"temporary file", folder, true},
                          {"no temporary folder", folder + "/missing", false}};
    for (const OutputFormat format : {OutputFormat::json, OutputFormat::csv}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format == OutputFormat::json ? "json, " : "csv, ") + c.name);
            setGames(0, many);
            setGames(1, {{3, {0, 0, 0, 0, 9}}});
            setGames(2, {{4, {0, 4, 0, 0, 0}}});
            findings = Findings();
            findings.run.deadAfter = 2;
            ASSERT_EQ(run(), "");
            findings.run.complete = true;
            const std::string whole = findingsDocument(format, findings);

            struct Lines final : LineSink {
                std::string text;
                void appendLine(std::string_view line) override
                {
                    text.append(line).append("\n");
                }
            } streamed;
            ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
            findings = Findings(format == OutputFormat::json ? NoHitGames::untilPackEnded
                                                             : NoHitGames::dropped);
            findings.run.deadAfter = 2;
            auto writer = std::make_unique<DocumentWriter>(format, streamed);
            findings.setPackEnded([&](const PackFindings& pack) { writer->packEnded(pack); });
            std::optional<std::string> beforePackTwo;
            std::size_t noHitGamesHeld = 99;
            bool spoolOnDisk = false;
            // The first row of pack 2: packs 0 and 1 have ended.
            const long packTwoStarts = eventLog() ? 1501 * 5 + 1 + 10 + 1 : 1501 + 1 + 1;
            view.onRow = [&](RecordingView& v) {
                if (v.rowsRead != packTwoStarts)
                    return;
                beforePackTwo = streamed.text;
                noHitGamesHeld = 0;
                for (const PackFindings& pack : findings.packs())
                    noHitGamesHeld += pack.noHitGames.size();
                // The anonymous file under TMPDIR holds the lines.
                for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
                    std::error_code error;
                    const std::string target = std::filesystem::read_symlink(entry, error);
                    spoolOnDisk |= target.starts_with(folder + "/") &&
                                   target.ends_with("(deleted)");
                }
            };
            view.rowsRead = 0;
            ASSERT_EQ(run(), "");
            ::unsetenv("TMPDIR");
            view.onRow = nullptr;
            findings.run.complete = true;
            writer->finish(findings);
            EXPECT_EQ(streamed.text, whole);
            EXPECT_EQ(noHitGamesHeld, 0u);
            EXPECT_EQ(beforePackTwo, "");
            EXPECT_EQ(spoolOnDisk, c.onDisk && format == OutputFormat::json);
            // Pack 1's front: none of its 9 hits where the others' front
            // takes 6004 of 6005 and 4 of 4; never hit, so never weak.
            EXPECT_NE(whole.find(format == OutputFormat::json
                                     ? "\"share\": 0, \"peer_share\": 0.9998334721065778, "
                                       "\"weak\": false, \"silent_hits\": 9, "
                                     : ",false,0,0.9998334721065778,false,9,"),
                      std::string::npos)
                << whole.substr(0, 2000);
            view.lines.clear();
            writer.reset();
        }
    }
}

class HitTableFindingsTest : public FindingsTest {};
INSTANTIATE_TEST_SUITE_P(HitTable, HitTableFindingsTest, ::testing::Values(false));

TEST_P(HitTableFindingsTest, NullAndNegativeCounts)
{
    // NULL reads 0: a no-hit line. Negative: no line, yet silent, not a hit.
    setGames(0, {{1, {std::nullopt, 4, 0, 0, 0}}, {2, {-1, 6, 0, 0, 0}}, {3, {-1, 1, 0, 0, 0}}});
    ASSERT_EQ(run(), "");
    EXPECT_EQ(sensor(0).gamesWithoutHit, 1);
    EXPECT_EQ(sensor(0).silentGames, 2);
    EXPECT_FALSE(sensor(0).lastHit);
    EXPECT_EQ(findings.packs()[0].hits[1], -2);
    EXPECT_EQ(findings.packs()[0].gamesAboveThreshold, 2);
}

TEST(StartFilter, ParsesOnlyRealDatesAndTimes)
{
    const std::pair<const char*, std::optional<DateTime>> cases[] = {
        {"2026-03-01", DateTime{2026, 3, 1, 0, 0, 0}},
        {"2024-02-29T23:59", DateTime{2024, 2, 29, 23, 59, 0}},
        {"2026-12-31T08:05:09", DateTime{2026, 12, 31, 8, 5, 9}},
        {"2025-02-29", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-1-01", std::nullopt},
        {"2026-01-01 10:00", std::nullopt},
        {"2026-01-01T24:00", std::nullopt},
        {"2026-01-01T10", std::nullopt},
        {"2026-01-01T10:00:0", std::nullopt},
        {"2026-01-01'; DROP TABLE x; --", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = parseSince(text);
        EXPECT_EQ(parsed.has_value(), expected.has_value()) << text;
        if (parsed && expected) {
            EXPECT_EQ(*parsed, *expected) << text;
        }
    }
    EXPECT_EQ(startFilterSql(Family::eventLog, {2026, 3, 1, 7, 0, 5}),
              " AND G.Start_Time >= CAST('2026-03-01 07:00:05' AS DATETIME)");
    EXPECT_EQ(startFilterSql(Family::hitTable, {999, 12, 31, 23, 59, 59}),
              " AND G.Start_Time >= CAST('0999-12-31 23:59:59' AS TIMESTAMP)");
    EXPECT_EQ(firstGameSql(Family::eventLog, {2026, 3, 1, 7, 0, 5}),
              "SELECT MIN(G.Game_ID) AS First_Game_ID FROM vx_game_stats G WHERE "
              "G.Start_Time >= CAST('2026-03-01 07:00:05' AS DATETIME)");
    EXPECT_EQ(firstGameSql(Family::hitTable, {2026, 3, 1, 0, 0, 0}),
              "SELECT MIN(G.Game_ID) AS First_Game_ID FROM W5Games G WHERE "
              "G.Start_Time >= CAST('2026-03-01 00:00:00' AS TIMESTAMP)");
    EXPECT_EQ(gameBoundSql(Family::eventLog, 4711), " AND E.Game_ID >= 4711");
    EXPECT_EQ(gameBoundSql(Family::hitTable, -3), " AND H.Game_ID >= -3");
}

TEST(StartFilter, GoesBeforeTheOrderOnlyWhenGiven)
{
    EXPECT_EQ(packEventsSql(3, " AND X"),
              "SELECT E.Game_ID, Player_ID, Event_Type, G.Start_Time, P.Description FROM "
              "vx_player_event_log E JOIN vx_game_stats G ON E.Game_ID = G.Game_ID JOIN vx_packs "
              "P ON E.Player_ID = P.Pack_ID WHERE Player_ID = 3 AND X ORDER BY E.Game_ID");
    EXPECT_EQ(packHitsSql(4, " AND X"),
              "SELECT H.Game_ID, H.Location_1, H.Location_2, H.Location_3, H.Location_4, "
              "H.Location_5, G.Start_Time FROM W5Hits H JOIN W5Games G ON H.Game_ID = G.Game_ID "
              "WHERE H.HitOn_ID = 4 AND X ORDER BY H.Game_ID");
}

}  // namespace
}  // namespace quarnel
