// What the tests of how quarnel-report ends share: each runs reportRun() in
// a process of its own (a death test) that ends as the program would, on
// rows of the in-memory driver.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "scan/EventLogScan.h"
#include "scan/NewestGame.h"
#include "scan/RunState.h"
#include "support/MemoryDriver.h"

namespace quarnel::testing {

// Every pack of the event log with two games: the first of 40 hits on each
// tested zone, the second of 100 hits all on the front. Each pack's other
// sensors are then silent for longer than chance allows: dead from
// --dead-after 1. The games table's newest game is the second.
inline void addOneSidedGames(MemoryDriver& memory)
{
    constexpr const char* start[] = {"", "2026-10-01 14:40:05", "2026-10-01 15:00:05"};
    memory.results[newestGameSql(gamedb::Family::eventLog)] = {{"Game_ID", "Start_Time"},
                                                                {{"2", start[2]}}};
    for (int pack = 0; pack < packCount; ++pack) {
        Table& table = memory.results[packEventsSql(pack)];
        table.columns = {"Game_ID", "Player_ID", "Event_Type", "Start_Time", "Description"};
        const auto add = [&](int game, const char* eventType, int hits) {
            for (int hit = 0; hit < hits; ++hit)
                table.rows.push_back({std::to_string(game), std::to_string(pack), eventType,
                                      start[game], "P"});
        };
        for (const char* zone : {"14", "15", "16", "17", "20"})
            add(1, zone, 40);
        add(2, "15", 100);
    }
}

// Says on stderr that reportRun() returned, and ends the process with the
// status it returned.
[[noreturn]] inline void endAfterTheRun(int exitStatus)
{
    std::fprintf(stderr, "the run ended by itself\n");
    std::fflush(stderr);
    std::_Exit(exitStatus);
}

}  // namespace quarnel::testing
