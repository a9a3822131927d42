// The two pack scans over in-memory rows: how each family builds its rows,
// which pack a scan visits, and what its no-hit lines look like. The walk
// both share is tested once over both (GameWalkTest.cpp); each family's
// own test file keeps what only it does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gamedb/Connection.h"
#include "gamedb/Errors.h"
#include "scan/EventLogScan.h"
#include "scan/HitTableScan.h"
#include "support/MemoryDriver.h"
#include "support/RecordingView.h"

namespace quarnel::testing {

using TallyRow = std::array<std::int32_t, zoneCount>;
constexpr const char* defaultStart = "2026-10-01 14:40:05";

// The event log: one row per event, a hit being an event type of 14 to 27
// on zone type % 7; the pack's description heads its lines.
struct EventLogFamily {
    static constexpr const char* protocol = "mysql";
    static constexpr int loopIndex = 7;
    static constexpr int pack = 7;
    // The zone the shared cases hit, a second one, and the lines of a game
    // hit only on the first, in order.
    static constexpr int zone = 1;
    static constexpr int otherZone = 2;
    static constexpr std::array<const char*, 4> zonesWithoutHits = {
        "weapon", "left front shoulder", "right front shoulder", "back"};
    static constexpr const char* lineHead = "Alpha: ";

    Cell description = "Alpha";

    static std::string sql(int packId) { return packEventsSql(packId); }
    static std::vector<std::string> columns()
    {
        return {"Game_ID", "Player_ID", "Event_Type", "Start_Time", "Description"};
    }
    static void scan(int index, const ScanContext& run) { scanPackEvents(index, run); }

    Row event(int game, Cell eventType, Cell startTime = defaultStart) const
    {
        return {std::to_string(game), std::to_string(pack), std::move(eventType),
                std::move(startTime), description};
    }
    // One hit on `hitZone`.
    Row hit(int game, int hitZone, Cell startTime = defaultStart) const
    {
        return event(game, std::to_string(14 + hitZone), std::move(startTime));
    }
    // A row that keeps a game in the result without adding a hit.
    Row noHit(int game) const { return event(game, "3"); }
    // A row whose counted integer cell holds `text`.
    Row counted(int game, Cell text, Cell startTime = defaultStart) const
    {
        return event(game, std::move(text), std::move(startTime));
    }
};

// The hit table: one record per hit, with a count per location (tally
// columns 1 to 5); loop index 20 visits pack id 1, "Blu  1".
struct HitTableFamily {
    using Locations = std::array<Cell, 5>;

    static constexpr const char* protocol = "firebirdd-2.0";
    static constexpr int loopIndex = 20;
    static constexpr int pack = 1;
    static constexpr int zone = 5;
    static constexpr int otherZone = 1;
    static constexpr std::array<const char*, 4> zonesWithoutHits = {
        "chest", "back", "left shoulder", "right shoulder"};
    static constexpr const char* lineHead = "Blu  1: ";

    static std::string sql(int packId) { return packHitsSql(packId); }
    static std::vector<std::string> columns()
    {
        return {"Game_ID",    "Location_1", "Location_2", "Location_3",
                "Location_4", "Location_5", "Start_Time"};
    }
    static void scan(int index, const ScanContext& run) { scanPackHits(index, run); }

    Row record(int game, const Locations& locations, Cell startTime = defaultStart) const
    {
        Row row{std::to_string(game)};
        row.insert(row.end(), locations.begin(), locations.end());
        row.push_back(std::move(startTime));
        return row;
    }
    Row hit(int game, int hitZone, Cell startTime = defaultStart) const
    {
        return counted(game, "1", std::move(startTime), hitZone);
    }
    Row noHit(int game) const { return record(game, {"0", "0", "0", "0", "0"}); }
    Row counted(int game, Cell text, Cell startTime = defaultStart, int column = zone) const
    {
        Locations locations{"0", "0", "0", "0", "0"};
        locations[column - 1] = std::move(text);
        return record(game, locations, std::move(startTime));
    }
};

using Rows = std::vector<Row>;

inline Rows operator+(Rows a, const Rows& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One scan's world: an in-memory server, the open connection, the view and
// the tally.
template <typename Family>
class PackScanTest : public ::testing::Test {
protected:
    PackScanTest()
    {
        connection.setProtocol(Family::protocol);
        connection.connect();
    }

    // `count` hits of one game on `hitZone`.
    Rows hits(int game, int count, int hitZone = Family::zone, const char* startTime = defaultStart)
    {
        return Rows(count, family.hit(game, hitZone, startTime));
    }

    void setRows(const Rows& rows, int packId = Family::pack)
    {
        Table& table = driver->results[Family::sql(packId)];
        table.columns = Family::columns();
        table.rows = rows;
        table.failAt = -1;
    }

    void scan(int index = Family::loopIndex)
    {
        Family::scan(index, ScanContext{query, view, tally, labels, locale});
    }

    // Game 1, 31 hits on Family::zone, is reported; then `game2` ends the
    // scan with an error whose message holds `message`. The pack's empty line
    // is missing and the query stays open (and is closed here for the next).
    void expectErrorInSecondGame(const char* name, const Rows& game2, int failAt,
                                 const char* message)
    {
        setRows(hits(1, 31) + game2);
        driver->results[Family::sql(Family::pack)].failAt = failAt;
        try {
            scan();
            ADD_FAILURE() << name << ": no error";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos)
                << name << ": " << error.what();
        }
        EXPECT_EQ(view.lines.size(), 4u) << name;
        EXPECT_NE(view.lines.back(), "") << name;
        EXPECT_TRUE(query.isOpen()) << name;
        EXPECT_EQ(tally.at(Family::pack, Family::zone), 31) << name;
        query.close();
    }

    // The lines of a game hit only on Family::zone, above the threshold.
    static std::string gameLines(const std::string& game, const std::string& start, int hits)
    {
        std::string text;
        for (const char* name : Family::zonesWithoutHits)
            text += std::string(Family::lineHead) + "game " + game + " at " + start + ": " +
                    std::to_string(hits) + " hits on the whole pack, but no hits on the " + name +
                    ".\n";
        return text;
    }

    Family family;
    std::shared_ptr<MemoryDriver> driver = std::make_shared<MemoryDriver>();
    gamedb::Connection connection{loaderFor(driver)};
    gamedb::ReadOnlyQuery query{connection};
    RecordingView view;
    HitTally tally;
    PackLabels labels;
    UserLocale locale{"C"};
};

}  // namespace quarnel::testing
