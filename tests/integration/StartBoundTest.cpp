// The lower bound on the game id that a start filter adds to the pack
// queries changes nothing a run finds: the 60 scans with the start filter
// alone (as a run without the bound reads) and with the bound give the same
// lines, tally, labels and walked games, on both families, through the
// servers and the embedded engines, on the sample arenas and on games whose
// ids do not follow their start times.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedb/Connection.h"
#include "gamedb/FirebirdLockFolder.h"
#include "gamedb/Protocols.h"
#include "gamedb/ReadOnlyQuery.h"
#include "run/RunDriver.h"
#include "scan/EventLogScan.h"
#include "scan/HitTableScan.h"
#include "scan/ScanContext.h"
#include "scan/StartFilter.h"
#include "scan/TestedZone.h"
#include "support/RecordingView.h"
#include "support/TestPasswords.h"
#include "support/TestServer.h"

namespace quarnel {
namespace {

const bool mariaDbReady = testing::useTestServer();

std::string envValue(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// "export NAME=value" of the Firebird test server's env file.
std::string firebirdPort()
{
    std::ifstream env(envValue("QUARNEL_TEST_FIREBIRD_DIR") + "/env");
    const std::string prefix = "export QUARNEL_FIREBIRD_PORT=";
    for (std::string line; std::getline(env, line);)
        if (line.starts_with(prefix))
            return line.substr(prefix.size());
    return "";
}

// Every call a scan makes to its observer, as text.
class RecordingObserver final : public GameObserver {
public:
    std::vector<std::string> calls;

    void packWalkStarted(int packId, std::string_view label,
                         std::span<const TestedZone> testedZones,
                         std::span<const int>) override
    {
        calls.push_back("pack " + std::to_string(packId) + " " + std::string(label) + " " +
                        std::to_string(testedZones.size()));
    }
    void gameWalked(const WalkedGame& game) override
    {
        std::string call = "game " + std::to_string(game.gameId) + " " +
                           std::to_string(game.start.year) + "-" +
                           std::to_string(game.start.month) + "-" +
                           std::to_string(game.start.day) + " " +
                           std::to_string(game.start.hour) + ":" +
                           std::to_string(game.start.minute) + ":" +
                           std::to_string(game.start.second) +
                           (game.startIsNull ? " null" : "") + " total " +
                           std::to_string(game.total) + (game.aboveThreshold ? " above" : "");
        for (const std::int32_t count : game.counts)
            call += " " + std::to_string(count);
        calls.push_back(call);
    }
    void packWalkEnded(const HitTally&) override { calls.push_back("pack ended"); }
    void scansEnded(const HitTally&) override {}
};

struct Scanned {
    std::vector<std::string> lines;
    std::vector<std::string> observed;
    std::vector<std::int32_t> tally;
    PackLabels labels;
};

// The 60 scans of a run with `filter` on `query`'s open connection.
Scanned scanAll(gamedb::ReadOnlyQuery& query, gamedb::Family family, std::string_view filter)
{
    testing::RecordingView view;
    view.thresholdValue = 3;
    HitTally tally;
    RecordingObserver observer;
    Scanned scanned;
    const UserLocale locale("C");
    const ScanContext run{query, view, tally, scanned.labels, locale, &observer, filter};
    for (int n = 0; n < packCount; ++n) {
        if (family == gamedb::Family::eventLog)
            scanPackEvents(n, run);
        else
            scanPackHits(n, run);
    }
    scanned.lines = view.lines;
    scanned.observed = observer.calls;
    for (int pack = 0; pack < packCount; ++pack)
        for (int zone = 0; zone < zoneCount; ++zone)
            scanned.tally.push_back(tally.at(pack, zone));
    return scanned;
}

struct Target {
    const char* name;
    const char* protocol;
    bool ready;
    std::string host;
    std::string database;
    std::string embeddedDataDir;
    // The games of `database` from `boundedSince` on start at this id.
    std::string boundedSince;
    std::int32_t firstGameId;
};

// A copy for the embedded engine, which cannot open a file the server has
// open and need not touch the demo's.
std::filesystem::path embeddedCopy(const std::filesystem::path& source)
{
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() /
        ("quarnel-bound-" + std::to_string(getpid()) + "-" + source.filename().string());
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

std::vector<Target> targets()
{
    const bool firebird = !envValue("QUARNEL_TEST_FIREBIRD_DIR").empty();
    const std::string fbDir = envValue("QUARNEL_TEST_FIREBIRD_DIR") + "/db/";
    const std::string fbHost = "127.0.0.1/" + firebirdPort();
    const std::string demo = envValue("QUARNEL_TEST_EMBEDDED_DIR");
    return {
        {"sample_server", "mysql", mariaDbReady, "localhost", "vx_system", "",
         "2026-10-05T14:40", 50},
        {"order_server", "mysql", mariaDbReady, "localhost", "qt_since_order", "",
         "2026-10-02T12:00", 4},
        {"sample_embedded", "mysqld-5", !demo.empty(), "", "vx_system", demo + "/data",
         "2026-10-05T14:40", 50},
        {"hits_server", "firebird-2.0", firebird, fbHost, fbDir + "arena.fdb", "",
         "2026-10-05T14:40", 50},
        {"hits_embedded", "firebirdd-2.0", !demo.empty(), "", demo + "/hit-table/arena.fdb", "",
         "2026-10-05T14:40", 50},
        {"hits_order_server", "firebird-2.0", firebird, fbHost, fbDir + "since-order.fdb", "",
         "2026-10-02T12:00", 4},
        {"hits_order_embedded", "firebirdd-2.0", firebird, "", fbDir + "since-order.fdb", "",
         "2026-10-02T12:00", 4},
    };
}

class StartBoundTest : public ::testing::TestWithParam<Target> {
protected:
    // As the programs' main() does, before any thread starts.
    static void SetUpTestSuite() { gamedb::nameFirebirdLockFolder(); }
};

TEST_P(StartBoundTest, ScansFindTheSameWithAndWithoutTheBound)
{
    const Target& target = GetParam();
    if (!target.ready)
        GTEST_SKIP() << "no test server or data: run these tests through ctest";
    const gamedb::Family family = gamedb::familyOf(target.protocol);
    const bool eventLog = family == gamedb::Family::eventLog;
    const bool embeddedFirebird = std::string_view(target.protocol) == "firebirdd-2.0";
    const std::string database =
        embeddedFirebird ? embeddedCopy(target.database).string() : target.database;
    gamedb::Connection connection;
    connection.setProtocol(target.protocol);
    connection.setHostName(target.host);
    connection.setEmbeddedDataDir(target.embeddedDataDir);
    connection.setDatabase(database);
    connection.setUser(eventLog ? "root" : "SYSDBA");
    connection.setPassword(eventLog ? testing::mariaDbPassword : testing::firebirdPassword);
    connection.connect();
    gamedb::ReadOnlyQuery query(connection);

    // At a game's start, at an id that starts later than a game after it,
    // before every game, between games, and after the last one.
    const std::string sinces[] = {target.boundedSince, "2026-10-03T10:00", "2026-09-01",
                                  "2026-10-01T09:30", "2027-01-01"};
    for (const std::string& sinceText : sinces) {
        SCOPED_TRACE(sinceText);
        const DateTime since = *parseSince(sinceText);
        const std::string filter = startFilterSql(family, since);
        const std::string bounded = boundedStartFilterSql(query, family, since);
        EXPECT_FALSE(query.isOpen());
        if (sinceText == target.boundedSince) {
            EXPECT_EQ(bounded, filter + gameBoundSql(family, target.firstGameId));
        }
        if (sinceText == "2027-01-01") {
            EXPECT_EQ(bounded, filter);  // no game from then: no bound
        } else {
            EXPECT_NE(bounded, filter);
        }

        const Scanned plain = scanAll(query, family, filter);
        const Scanned withBound = scanAll(query, family, bounded);
        EXPECT_EQ(withBound.lines, plain.lines);
        EXPECT_EQ(withBound.observed, plain.observed);
        EXPECT_EQ(withBound.tally, plain.tally);
        EXPECT_EQ(withBound.labels, plain.labels);
        if (sinceText != "2027-01-01") {
            EXPECT_FALSE(plain.observed.empty());
        }
    }
    connection.disconnect();
    if (embeddedFirebird)
        std::filesystem::remove(database);
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, StartBoundTest, ::testing::ValuesIn(targets()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarnel
