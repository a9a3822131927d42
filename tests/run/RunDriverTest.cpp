/*
 * Runs the whole path from connecting to the printed summary against an in-memory driver that
 * replays canned rows and a view that records what it is told. Results are stored under the SQL
 * text of each pack's query, so the tests can tell which queries ran and what became of their
 * rows. A test adjusts the view, the settings or the driver's failures, starts a run, then reads
 * back the lines, the queries and the last connection parameters. Runs within a test share the
 * view and driver, whose records keep growing until cleared.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "base/Error.h"
#include "run/RunDriver.h"
#include "scan/EventLogScan.h"
#include "scan/HitTableScan.h"
#include "scan/StartFilter.h"
#include "support/MemoryDriver.h"
#include "support/RunOnce.h"

namespace quarnel {
namespace {

using gamedb::Family;
using testing::MemoryDriver;
using testing::RecordingView;

// The tests find the summary by looking for this exact text, and one view throws when it arrives,
// so it has to match the printed heading to the last space.
const std::string summaryHeading =
    " Pack       Weapon   Front   LeftF  RightF   LeftR  RightR    Back   Total";
// Rows of both families carry seven counts and a total. In a hit table's summary the first and the
// seventh count stand under no name, which is why the gaps before Chest and Total are wide.
const std::string hitTableHeading =
    " Pack                Chest    Back    Left   Right   Laser           Total";

// In both families every pack has one game, 100 + pack id, of `hits` rows
// of one hit on the front (the chest): 4 no-hit lines per pack above the
// threshold.
class RunDriverTest : public ::testing::Test {
protected:
    // This body runs after the members are initialised, so runDriver already exists. It still gets
    // these results, because its loader was made from the same shared driver.
    RunDriverTest()
    {
        // Both families' results lie side by side, each under its own SQL text, so a test switches
        // family by setting the view's protocol and nothing else.
        for (int pack = 0; pack < packCount; ++pack) {
            const std::string game = std::to_string(100 + pack);
            auto& events = driver->results[packEventsSql(pack)];
            events.columns = {"Game_ID", "Player_ID", "Event_Type", "Start_Time", "Description"};
            auto& hitRecords = driver->results[packHitsSql(pack)];
            hitRecords.columns = {"Game_ID",    "Location_1", "Location_2", "Location_3",
                                  "Location_4", "Location_5", "Start_Time"};
            for (int i = 0; i < hits; ++i) {
                events.rows.push_back({game, std::to_string(pack), "15", "2026-10-01 14:40:05",
                                       "Pack " + std::to_string(pack)});
                // A 1 in Location_1 and 0 elsewhere is one hit on the chest, the counterpart of
                // the event row above, which is counted under Front.
                hitRecords.rows.push_back({game, "1", "0", "0", "0", "0", "2026-10-01 14:40:05"});
            }
        }
    }

    // Uses the host and protocol that the view holds at the moment and returns the run's error
    // text. The text is empty when the run ended without an error, and that includes a run that
    // was stopped.
    std::string run() { return testing::runOnce(runDriver, view); }

    // Gives the index of the first equal line, or the number of lines when there is none, so a
    // missing line fails the comparison with the expected index. After two runs on one view it
    // finds the first run's line.
    std::size_t lineOf(const std::string& text) const
    {
        return std::find(view.lines.begin(), view.lines.end(), text) - view.lines.begin();
    }

    // Holds after one run on a fresh view, whether it completed, stopped or failed: running went
    // on once and off once, and no cursor or session stayed open. runningChanges grows with every
    // run, so this does not fit a second run unless the list is cleared in between.
    void expectRestingState()
    {
        EXPECT_EQ(view.runningChanges, (std::vector<bool>{true, false}));
        EXPECT_EQ(driver->openCursors, 0);
        EXPECT_EQ(driver->openSessions, 0);
    }

    // A pack cut off after 10 of these rows prints no no-hit line. The constant is static so that
    // lambdas without a capture can use it in their row counts.
    static constexpr int hits = 31;
    // Declared before runDriver, because members are initialised in the order of their declaration
    // and runDriver is built from this and the locale. The pointer is shared so that a test can
    // read the records after the loader has used the driver.
    std::shared_ptr<MemoryDriver> driver = std::make_shared<MemoryDriver>();
    // A named object, since a RunDriver cannot be built from a temporary locale. Fixing it to "C"
    // keeps the dates in the expected lines the same on every machine: 2026-10-01 prints as
    // 10/01/26.
    UserLocale locale{"C"};
    RunDriver runDriver{Settings{}, locale, testing::loaderFor(driver)};
    RecordingView view;
};

TEST_F(RunDriverTest, ScansSixtyPacksThenPrintsTheSummary)
{
    EXPECT_EQ(run(), "");
    // An ASSERT rather than an EXPECT, because the loop below indexes the list up to 59.
    ASSERT_EQ(driver->queriesRun.size(), 60u);
    for (int pack = 0; pack < packCount; ++pack)
        EXPECT_EQ(driver->queriesRun[pack], packEventsSql(pack));
    // 60 × (4 lines + empty), then blank, heading, dashes, 60 rows, blank, 60 rows.
    EXPECT_EQ(view.lines.size(), 60u * 5 + 3 + 60 + 1 + 60);
    EXPECT_EQ(lineOf(summaryHeading), 301u);
    EXPECT_EQ(view.lines[303], "Pack 0:          0      31       0       0       0       0       0      31");
    // In the second block the places show percentages, here 31 of 31 hits on the front, while the
    // total stays a count.
    EXPECT_EQ(view.lines.back(),
              "Pack 59:      0.0%  100.0%    0.0%    0.0%    0.0%    0.0%    0.0%      31");
    expectRestingState();
}

TEST_F(RunDriverTest, ConnectsWithTheFamilysSettingsAndTheHostAsTyped)
{
    // An empty host has to reach the driver empty, not replaced by a default such as localhost.
    view.host = "";
    view.protocol = "mysqld-5";
    EXPECT_EQ(run(), "");
    EXPECT_EQ(driver->lastParams.hostName, "");
    EXPECT_EQ(driver->lastParams.protocol, "mysqld-5");
    EXPECT_EQ(driver->lastParams.database, "vx_system");
    EXPECT_EQ(driver->lastParams.user, "root");
    EXPECT_EQ(driver->lastParams.password, "tulipcar");
}

// What the connection's messages name: where the host and each setting
// came from.
TEST_F(RunDriverTest, HandsWhereTheValuesCameFromToTheConnection)
{
    Settings settings;
    settings.source = "/home/op/.config/Quarnel/Quarnel.conf";
    settings.hostField = "--host";
    RunDriver fromFile{settings, locale, testing::loaderFor(driver)};
    EXPECT_EQ(testing::runOnce(fromFile, view), "");
    // A reference into the driver's last parameters, so these checks have to come before the next
    // run, which replaces them.
    const gamedb::ValueSources& sources = driver->lastParams.sources;
    EXPECT_EQ(sources.hostField, "--host");
    EXPECT_EQ(sources.settingsFile, "/home/op/.config/Quarnel/Quarnel.conf");
    EXPECT_EQ(sources.accountGroup, "EventLogSettings");
    EXPECT_EQ(sources.dataDirGroup, "EmbeddedMySQL");
    EXPECT_EQ(sources.networkGroup, "Network");

    // The fixture's own run driver was built from plain Settings, which name no file and carry the
    // default text for the host's origin.
    EXPECT_EQ(run(), "");
    EXPECT_EQ(driver->lastParams.sources.hostField, "the Database machine field");
    EXPECT_EQ(driver->lastParams.sources.settingsFile, "");
}

TEST_F(RunDriverTest, HandsTheTimeoutsOfTheSettingsToTheConnection)
{
    Settings settings;
    settings.connectTimeout = 7;
    // The largest number of seconds that a settings file may give, so this also shows that a long
    // timeout is not cut on its way to the driver.
    settings.readTimeout = 86400;
    RunDriver timed{settings, locale, testing::loaderFor(driver)};
    EXPECT_EQ(testing::runOnce(timed, view), "");
    EXPECT_EQ(driver->lastParams.connectTimeout, 7);
    EXPECT_EQ(driver->lastParams.readTimeout, 86400);
}

// The protocol table decides the family: the settings a run connects with,
// the settings group its messages name, and the scan it runs. A name
// outside the table runs nothing.
TEST_F(RunDriverTest, EachProtocolRunsItsFamilysScanWithItsSettings)
{
    // The flag says whether the protocol belongs to the event log; the others belong to the hit
    // table.
    const std::pair<const char*, bool> cases[] = {
        {"mysql-4.1", true},     {"mysqld-4.1", true},    {"firebird-1.0", false},
        {"firebirdd-1.5", false}, {"interbase-5", false},
    };
    for (const auto& [protocol, eventLog] : cases) {
        view.protocol = protocol;
        // Emptied so that back() below is the last query of this run and not one left by the
        // previous protocol.
        driver->queriesRun.clear();
        EXPECT_EQ(run(), "") << protocol;
        EXPECT_EQ(driver->lastParams.database,
                  eventLog ? Settings{}.eventLog.database : Settings{}.hitTable.database)
            << protocol;
        EXPECT_EQ(driver->lastParams.sources.accountGroup,
                  eventLog ? "EventLogSettings" : "HitTableSettings")
            << protocol;
        ASSERT_FALSE(driver->queriesRun.empty()) << protocol;
        // Loop index 59 is pack id 59 in both families, so the same id names the last query on
        // either side.
        EXPECT_EQ(driver->queriesRun.back(), eventLog ? packEventsSql(59) : packHitsSql(59))
            << protocol;
    }

    view.protocol = "MySQL";
    view.lines.clear();
    driver->queriesRun.clear();
    // Protocol names match by exact case, which is why 'MySQL' is refused. rfind from position 0
    // can match at the start alone, so this compares the beginning of the message and leaves the
    // rest of the list open.
    EXPECT_EQ(run().rfind("Unknown database protocol 'MySQL': choose one of mysql, ", 0), 0u);
    EXPECT_TRUE(view.lines.empty());
    EXPECT_TRUE(driver->queriesRun.empty());
}

// Socket is the event log's: a hit table's server never gets it.
TEST_F(RunDriverTest, TheEventLogsSocketGoesToItsConnectionsOnly)
{
    Settings settings;
    settings.eventLogSocket = "/run/arena/mysqld.sock";
    RunDriver withSocket{settings, locale, testing::loaderFor(driver)};
    // One run driver makes both connections, the event log's first, so the empty socket of the
    // second also shows that nothing is carried over from the first.
    for (const auto& [protocol, socket] : {std::pair{"mysql", "/run/arena/mysqld.sock"},
                                           std::pair{"firebird-2.0", ""}}) {
        view.protocol = protocol;
        EXPECT_EQ(testing::runOnce(withSocket, view), "") << protocol;
        EXPECT_EQ(driver->lastParams.socket, socket) << protocol;
    }
}

// The connection test: a run's connect, one query on the family's games
// table and nothing else, and the connection closed again however it ends.
TEST_F(RunDriverTest, NewestGameIsOneQueryOnTheConnectionARunMakes)
{
    const struct {
        const char* protocol;
        Family family;
        // What the games query returns: one row with the id and the start time, or no row. A
        // nullopt cell stands for NULL.
        std::vector<testing::Row> rows;
        // The id decides whether there is a game at all, the start time does not. So 2026-02-30, a
        // day that does not exist, still gives game 7 without a start, while 3000000000, above the
        // 2147483647 of a 32-bit int, gives no game although its date is fine.
        std::optional<NewestGame> expected;
    } cases[] = {
        {"mysql", Family::eventLog, {{"4127", "2026-10-18 21:20:05"}},
         NewestGame{4127, DateTime{2026, 10, 18, 21, 20, 5}}},
        {"firebirdd-2.0", Family::hitTable, {{"12", "2026-10-18 21:20:05"}},
         NewestGame{12, DateTime{2026, 10, 18, 21, 20, 5}}},
        // NULL, and MySQL's zero date: no start time.
        {"mysql", Family::eventLog, {{"7", std::nullopt}}, NewestGame{7, std::nullopt}},
        {"mysql", Family::eventLog, {{"7", "0000-00-00 00:00:00"}}, NewestGame{7, std::nullopt}},
        {"mysql", Family::eventLog, {}, std::nullopt},
        // A value that does not read leaves that part unknown, not the run failed.
        {"mysql", Family::eventLog, {{"7", "2026-02-30 10:00:00"}}, NewestGame{7, std::nullopt}},
        {"mysql", Family::eventLog, {{"3000000000", "2026-10-18 21:20:05"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Replaces the previous case's answer, since cases of one family share the same SQL text.
        driver->results[newestGameSql(c.family)] = {{"Newest_Game_ID", "Newest_Start_Time"},
                                                    c.rows};
        driver->queriesRun.clear();
        const std::optional<NewestGame> newest = runDriver.newestGame(c.protocol, "db.arena.lan");
        // An ASSERT, so that c.expected is not read below when it is empty.
        ASSERT_EQ(newest.has_value(), c.expected.has_value()) << c.protocol;
        if (newest) {
            EXPECT_EQ(newest->game, c.expected->game);
            EXPECT_EQ(newest->start, c.expected->start) << c.protocol;
        }
        EXPECT_EQ(driver->queriesRun, std::vector<std::string>{newestGameSql(c.family)});
        EXPECT_EQ(driver->lastParams.hostName, "db.arena.lan");
        EXPECT_EQ(driver->lastParams.database, c.family == Family::eventLog
                                                    ? Settings{}.eventLog.database
                                                    : Settings{}.hitTable.database);
        EXPECT_EQ(driver->openCursors, 0);
        EXPECT_EQ(driver->openSessions, 0);
    }

    // Without its result the query fails. Where run hands an error back in its outcome, newestGame
    // throws it, and the session has to be closed all the same.
    driver->results.erase(newestGameSql(Family::eventLog));
    EXPECT_THROW(runDriver.newestGame("mysql", "localhost"), Error);
    EXPECT_EQ(driver->openSessions, 0);
}

// A failed connect ends the run before any summary, unlike a failed scan, which still gets one.
// The view is nevertheless told that running began and ended.
TEST_F(RunDriverTest, FailedConnectPrintsNothing)
{
    driver->failConnectWith = "Cannot connect: no server";
    EXPECT_EQ(run(), "Cannot connect: no server");
    EXPECT_TRUE(view.lines.empty());
    EXPECT_TRUE(driver->queriesRun.empty());
    expectRestingState();
}

TEST_F(RunDriverTest, FailedScanEndsTheLoopAndStillPrintsTheSummary)
{
    driver->results[packEventsSql(5)].failAt = 10;  // in pack 5's only game
    // A second failure waiting in pack 6. The loop has to end at pack 5, so this query must not be
    // among the six that ran.
    driver->results[packEventsSql(6)].failAt = 0;
    EXPECT_NE(run().find("Lost connection"), std::string::npos);
    EXPECT_EQ(driver->queriesRun.size(), 6u);
    // Packs 0 to 4 complete, pack 5 without its lines or empty line, then the summary.
    ASSERT_EQ(lineOf(summaryHeading), 26u);
    EXPECT_EQ(view.lines[23], "Pack 4: game 104 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the back.");
    EXPECT_EQ(view.lines[24], "");
    EXPECT_EQ(view.lines[33],
              "Pack 5:          0      10       0       0       0       0       0      10");
    expectRestingState();
}

// Two errors meet in one run: pack 0 fails after 5 rows, then the summary that still follows fails
// in the view. The outcome carries the later one, and the session is closed after both.
TEST_F(RunDriverTest, ErrorInTheSummaryReplacesTheScansError)
{
    driver->results[packEventsSql(0)].failAt = 5;
    // Records as usual until the heading arrives, so that the error arises inside the summary and
    // not during the scans.
    struct FailingView : RecordingView {
        void appendLine(std::string_view line) override
        {
            if (line == summaryHeading)
                throw Error("the pane is gone");
            RecordingView::appendLine(line);
        }
    } failing;
    EXPECT_EQ(testing::errorOf(runDriver.run(failing)), "the pane is gone");
    EXPECT_EQ(failing.runningChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(driver->openSessions, 0);
}

TEST_F(RunDriverTest, StopFinishesTheGameThenOnlyEmptyLinesThenTheSummary)
{
    view.onRow = [](RecordingView& v) {
        // rowsRead counts over the whole run: two packs of 31 rows and three more make 65, the
        // third row of pack 2. The other 28 rows are still read, as the full count of 31 below
        // shows.
        if (v.rowsRead == 2 * hits + 3)  // inside pack 2's game
            v.stop = true;
    };
    EXPECT_EQ(run(), "");
    // The later packs run no query, yet each still adds its empty line.
    EXPECT_EQ(driver->queriesRun.size(), 3u);
    EXPECT_EQ(view.packsStarted.size(), 60u);
    // Packs 0 to 2 fill 15 lines, the other 57 packs add one each, and the summary opens with a
    // blank line, which puts its heading at 73.
    ASSERT_EQ(lineOf(summaryHeading), 15u + 57u + 1u);
    for (std::size_t i = 15; i < 72; ++i)
        EXPECT_EQ(view.lines[i], "") << i;
    // The summary counts packs 0 to 2 in full and nothing after.
    EXPECT_EQ(view.lines[75], "Pack 0:          0      31       0       0       0       0       0      31");
    EXPECT_EQ(view.lines[77], "Pack 2:          0      31       0       0       0       0       0      31");
    // A pack without hits gets no row, so the blank line before the percentages follows directly
    // after pack 2.
    EXPECT_EQ(view.lines[78], "");
    expectRestingState();
}

// Progress is announced before each scan opens its query, for every loop
// index of a run, and only for the indexes reached when a scan fails.
TEST_F(RunDriverTest, AnnouncesEachLoopIndexBeforeItsQuery)
{
    // When index n is announced, exactly n queries have run, those of the packs before it: none at
    // index 0, 59 at index 59.
    view.onPackStarted = [this](RecordingView&, int loopIndex) {
        EXPECT_EQ(driver->queriesRun.size(), std::size_t(loopIndex));
    };
    EXPECT_EQ(run(), "");
    std::vector<int> all(packCount);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(view.packsStarted, all);

    view.packsStarted.clear();
    // The callback is still in place and compares the index with the length of this list, so the
    // list has to start from empty again.
    driver->queriesRun.clear();
    driver->results[packEventsSql(4)].failAt = 3;
    EXPECT_NE(run(), "");
    // Indexes 0 to 4: the failing pack is announced too, because its announcement comes before its
    // query.
    EXPECT_EQ(view.packsStarted, std::vector<int>(all.begin(), all.begin() + 5));

    view.packsStarted.clear();
    driver->failConnectWith = "Cannot connect: no server";
    EXPECT_NE(run(), "");
    EXPECT_TRUE(view.packsStarted.empty());
}

// What a run says of its own end, for each way it can end: where it took a
// stop, how far its summary goes, the loop index it was in, and its error.
// Loop indexes, not pack ids: a hit table's index 21 is Blu 2.
TEST_F(RunDriverTest, OutcomeSaysHowTheRunEnded)
{
    using Arrange = void (*)(MemoryDriver&, RecordingView&);
    struct Case {
        const char* name;
        // Sets up the failure or the stop before the run. It is a plain function pointer, so the
        // lambdas capture nothing and reach the driver and the view through their parameters.
        Arrange arrange;
        // The last pack read when the run took the stop, -1 when it had read none, and nullopt
        // when there was no stop.
        std::optional<int> stoppedInPack;
        // The last loop index of which rows were read, even if its scan was cut short: 5 when pack
        // 5 fails after 10 rows, 4 when it fails before its first.
        int lastPackRead;
        // The index the loop had reached. After a stop this is still 59, because the loop goes on
        // through the remaining packs without reading them. It is -1 when the loop never began.
        int packInProgress;
        std::string error;
    };
    // The stopping callbacks keep a stop once it is set by writing w.stop || ..., since with the
    // comparison alone the next row would take it back. Rows are counted over the whole run: 21 *
    // 31 + 1 = 652 is the first row of loop index 21, and 3 * 31 + 4 = 97 the fourth row of pack
    // 3.
    const Case cases[] = {
        {"complete", [](MemoryDriver&, RecordingView&) {}, std::nullopt, 59, 59, ""},
        {"stopped in pack 2's game",
         [](MemoryDriver&, RecordingView& v) {
             v.onRow = [](RecordingView& w) { w.stop = w.stop || w.rowsRead == 2 * hits + 3; };
         },
         2, 2, 59, ""},
        {"stopped at pack 2's last row",
         [](MemoryDriver&, RecordingView& v) {
             v.onRow = [](RecordingView& w) { w.stop = w.stop || w.rowsRead == 3 * hits; };
         },
         2, 2, 59, ""},
        // Seen by the scan before its query: nothing of pack 3 was read.
        {"stopped as pack 3 starts",
         [](MemoryDriver&, RecordingView& v) {
             v.onPackStarted = [](RecordingView& w, int n) { w.stop = w.stop || n == 3; };
         },
         2, 2, 59, ""},
        {"stopped while connecting",
         [](MemoryDriver&, RecordingView& v) {
             v.onPackStarted = [](RecordingView& w, int) { w.stop = true; };
         },
         -1, -1, 59, ""},
        {"stopped in a hit table's loop index 21",
         [](MemoryDriver&, RecordingView& v) {
             v.protocol = "firebird-2.0";
             v.onRow = [](RecordingView& w) { w.stop = w.stop || w.rowsRead == 21 * hits + 1; };
         },
         21, 21, 59, ""},
        {"error while connecting",
         [](MemoryDriver& d, RecordingView&) { d.failConnectWith = "Cannot connect: no server"; },
         std::nullopt, -1, -1, "Cannot connect: no server"},
        {"error in pack 5's game",
         [](MemoryDriver& d, RecordingView&) { d.results[packEventsSql(5)].failAt = 10; },
         std::nullopt, 5, 5, "Lost connection"},
        {"error before pack 5's first row",
         [](MemoryDriver& d, RecordingView&) { d.results[packEventsSql(5)].failAt = 0; },
         std::nullopt, 4, 5, "Lost connection"},
        // The view ends the run at once, as quarnel-report's does on a
        // second Ctrl-C: at a row, or as a pack starts.
        {"ended now in pack 3's game",
         [](MemoryDriver&, RecordingView& v) {
             v.onRow = [](RecordingView& w) {
                 if (w.rowsRead == 3 * hits + 4)
                     throw Error("ended now");
             };
         },
         std::nullopt, 3, 3, "ended now"},
        {"ended now as pack 4 starts",
         [](MemoryDriver&, RecordingView& v) {
             v.onPackStarted = [](RecordingView&, int n) {
                 if (n == 4)
                     throw Error("ended now");
             };
         },
         std::nullopt, 3, 4, "ended now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own driver and view, filled from the fixture's results, so that a
        // failure or row count from one case does not reach the next.
        auto fresh = std::make_shared<MemoryDriver>();
        fresh->results = driver->results;
        RunDriver one{Settings{}, locale, testing::loaderFor(fresh)};
        RecordingView v;
        c.arrange(*fresh, v);
        const RunOutcome outcome = one.run(v);
        EXPECT_EQ(outcome.stoppedInPack, c.stoppedInPack);
        EXPECT_EQ(outcome.lastPackRead, c.lastPackRead);
        EXPECT_EQ(outcome.packInProgress, c.packInProgress);
        const std::string error = testing::errorOf(outcome);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // An empty c.error is found in any text, so this check is the one that catches an error
        // where none is expected.
        EXPECT_EQ(error.empty(), c.error.empty()) << error;
        EXPECT_EQ(outcome.complete(), c.stoppedInPack == std::nullopt && c.error.empty());
    }
}

// Loop index and pack id part ways here: index 1 is Red 2 with pack id 3 and game 103, index 20 is
// Blu 1 with pack id 1 and game 101.
TEST_F(RunDriverTest, HitTableRunScansTeamByTeamThenPrintsItsSummary)
{
    view.protocol = "firebirdd-2.0";
    EXPECT_EQ(run(), "");
    EXPECT_EQ(driver->lastParams.protocol, "firebirdd-2.0");
    EXPECT_EQ(driver->lastParams.database, "C:\\Program Files\\Velkrand\\Database\\Ostrabel.GDB");
    EXPECT_EQ(driver->lastParams.user, "sysdba");
    EXPECT_EQ(driver->lastParams.password, "quillbone");
    ASSERT_EQ(driver->queriesRun.size(), 60u);
    for (int n = 0; n < packCount; ++n)
        EXPECT_EQ(driver->queriesRun[n], packHitsSql(hitTablePackId(n))) << n;

    // 60 × (4 lines + empty), then blank, heading, dashes, 60 rows, blank, 60 rows.
    ASSERT_EQ(view.lines.size(), 60u * 5 + 3 + 60 + 1 + 60);
    EXPECT_EQ(view.lines[0],
              "Red  1: game 100 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the back.");
    EXPECT_EQ(view.lines[5].substr(0, 16), "Red  2: game 103");
    EXPECT_EQ(view.lines[100].substr(0, 16), "Blu  1: game 101");
    EXPECT_EQ(view.lines[295].substr(0, 16), "Yel 20: game 159");
    EXPECT_EQ(lineOf(hitTableHeading), 301u);
    // The summary follows the pack ids, so the teams alternate.
    EXPECT_EQ(view.lines[303], "Red  1:          0      31       0       0       0       0       0      31");
    EXPECT_EQ(view.lines[304], "Blu  1:          0      31       0       0       0       0       0      31");
    EXPECT_EQ(view.lines[305], "Yel  1:          0      31       0       0       0       0       0      31");
    EXPECT_EQ(view.lines.back(),
              "Yel 20:       0.0%  100.0%    0.0%    0.0%    0.0%    0.0%    0.0%      31");
    expectRestingState();
}

TEST_F(RunDriverTest, HitTableScanFailingAtIndexNEndsTheLoop)
{
    view.protocol = "firebird-2.0";
    driver->results[packHitsSql(hitTablePackId(21))].failAt = 10;  // Blu 2, pack id 4
    // The next index would fail as well, but the loop has to end before it, which leaves 22
    // queries for indexes 0 to 21.
    driver->results[packHitsSql(hitTablePackId(22))].failAt = 0;
    EXPECT_NE(run().find("Lost connection"), std::string::npos);
    EXPECT_EQ(driver->queriesRun.size(), 22u);
    // Indexes 0 to 20 complete, index 21 without its empty line, then the summary.
    ASSERT_EQ(lineOf(hitTableHeading), 106u);
    EXPECT_EQ(view.lines[103],
              "Blu  1: game 101 at 10/01/26 14:40:05: 31 hits on the whole pack, but no hits on the laser.");
    EXPECT_EQ(view.lines[104], "");
    EXPECT_EQ(view.lines[105], "");
    EXPECT_EQ(view.lines[110], "Red  2:          0      31       0       0       0       0       0      31");
    EXPECT_EQ(view.lines[111], "Blu  2:          0      10       0       0       0       0       0      10");
    EXPECT_EQ(view.lines[112], "Red  3:          0      31       0       0       0       0       0      31");
    expectRestingState();
}

TEST_F(RunDriverTest, TakesNoTemporaryLocale)
{
    // Checked when the test is compiled, so the body has nothing to run. A temporary locale would
    // be destroyed at the end of the statement that builds the driver, while the driver lives on,
    // so both ways of constructing one have to refuse it.
    static_assert(!std::is_constructible_v<RunDriver, Settings, UserLocale&&>);
    static_assert(!std::is_constructible_v<RunDriver, Settings, UserLocale&&, gamedb::DriverLoader>);
}

TEST(Connection, DisconnectClosesItsQueriesBeforeTheSession)
{
    auto driver = std::make_shared<MemoryDriver>();
    // Two rows, neither of them fetched, so the query is still open when the connection goes.
    driver->results["SELECT 1"] = {{"one"}, {{"1"}, {"1"}}};
    gamedb::Connection connection(testing::loaderFor(driver));
    gamedb::ReadOnlyQuery query(connection);
    connection.connect();
    query.setSql("SELECT 1");
    query.open();
    // The query is not closed by hand: disconnect has to close it, and the cursor before the
    // session. The driver notes a cursor that outlives its session.
    connection.disconnect();
    EXPECT_FALSE(driver->cursorOutlivedSession);
    EXPECT_FALSE(query.isOpen());
    EXPECT_EQ(driver->openSessions, 0);
}

TEST_F(RunDriverTest, StopBeforeARunIsClearedByIt)
{
    view.stop = true;
    EXPECT_EQ(run(), "");
    EXPECT_EQ(lineOf(summaryHeading), 301u);
}

// The view keeps the first run's 424 lines and the second run adds the same 424 again. If the
// tally lasted from one run to the next, pack 0 would show 62 hits the second time and the
// comparison would fail.
TEST_F(RunDriverTest, SecondRunStartsFromAnEmptyTallyAndAppends)
{
    EXPECT_EQ(run(), "");
    const std::vector<std::string> first = view.lines;
    view.runningChanges.clear();
    EXPECT_EQ(run(), "");
    ASSERT_EQ(view.lines.size(), 2 * first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), view.lines.begin() + first.size()));
    // Each run makes a connection of its own instead of reusing the last.
    EXPECT_EQ(driver->connects, 2);
}

// A start date costs one query for the first game from then before the
// packs; its id bounds every pack's query. Without such a game, or after a
// stop, the packs' queries are those of the start filter alone.
TEST_F(RunDriverTest, StartDateBoundsThePacksByTheFirstGameFromThen)
{
    const DateTime since{2026, 10, 1, 14, 0, 0};
    struct Case {
        const char* name;
        Family family;
        // The one cell that the query for the first game returns; nullopt is NULL, the answer when
        // no game started since then.
        testing::Cell firstGame;
        bool stopFirst;
        // What has to follow the start filter in each pack's query. The id 2147483648 is one more
        // than a 32-bit int holds and gives no bound at all, not a wrong one.
        std::string bound;
    };
    const Case cases[] = {
        {"event log", Family::eventLog, "103", false, " AND E.Game_ID >= 103"},
        {"hit table", Family::hitTable, "7", false, " AND H.Game_ID >= 7"},
        {"no game from then", Family::eventLog, std::nullopt, false, ""},
        {"an id out of range", Family::hitTable, "2147483648", false, ""},
        {"stop before the packs", Family::eventLog, "103", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver->queriesRun.clear();
        view.lines.clear();
        view.protocol = c.family == Family::eventLog ? "mysql" : "firebird-2.0";
        const std::string filter = startFilterSql(c.family, since);
        driver->results[firstGameSql(c.family, since)] = {{"First_Game_ID"}, {{c.firstGame}}};
        // The driver answers by SQL text, so each pack's rows are stored again under the filtered
        // and bounded query. A run that built another bound would ask for a text without a result
        // and fail.
        for (int pack = 0; pack < packCount; ++pack) {
            const std::string bounded = filter + c.bound;
            driver->results[packEventsSql(pack, bounded)] = driver->results[packEventsSql(pack)];
            driver->results[packHitsSql(pack, bounded)] = driver->results[packHitsSql(pack)];
        }
        // A run without a start date gives the lines to compare with.
        EXPECT_EQ(run(), "");
        const std::vector<std::string> plainLines = view.lines;
        view.lines.clear();
        driver->queriesRun.clear();
        // Set after the plain run, which must not be stopped. The stop comes with the announcement
        // of loop index 0, and since no query at all may follow, the one for the first game has to
        // come after that announcement too.
        view.onPackStarted = [&](RecordingView& v, int) { v.stop = c.stopFirst; };
        EXPECT_EQ(testing::errorOf(runDriver.run(view, RunOptions{nullptr, since})), "");
        // Removed so that it does not act on the next case's plain run.
        view.onPackStarted = nullptr;
        if (c.stopFirst) {
            EXPECT_TRUE(driver->queriesRun.empty());
            continue;
        }
        ASSERT_EQ(driver->queriesRun.size(), 61u);
        EXPECT_EQ(driver->queriesRun[0], firstGameSql(c.family, since));
        for (int n = 0; n < packCount; ++n) {
            // The loop index is turned into the family's pack id: index 1 is pack 1 in the event
            // log but pack 3 in the hit table.
            const int pack = layoutOf(c.family).packIdAt(n);
            EXPECT_EQ(driver->queriesRun[n + 1], c.family == Family::eventLog ? packEventsSql(pack, filter + c.bound)
                                                            : packHitsSql(pack, filter + c.bound));
        }
        // The stored rows are the same, so the start date changes the queries but no line of the
        // output.
        EXPECT_EQ(view.lines, plainLines);
        EXPECT_EQ(driver->openCursors, 0);
    }
}

}  // namespace
}  // namespace quarnel
