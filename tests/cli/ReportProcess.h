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

// Every pack of the event log with one game of 31 hits, on the front and
// the back, pack 0's all on the front: each pack has silent sensors, and
// pack 0's back, silent where the others' take nearly half the hits, is
// dead from dead-after 1 on. The games table's newest game is that one.
inline void addOneSidedGames(MemoryDriver& memory)
{
    memory.results[newestGameSql(gamedb::Family::eventLog)] = {
        {"Newest_Game_ID", "Newest_Start_Time"}, {{"1", "2026-10-01 14:40:05"}}};
    for (int pack = 0; pack < packCount; ++pack) {
        Table& table = memory.results[packEventsSql(pack)];
        table.columns = {"Game_ID", "Player_ID", "Event_Type", "Start_Time", "Description"};
        for (int hit = 0; hit < 31; ++hit) {
            const char* zone = pack > 0 && hit % 2 == 1 ? "20" : "15";
            table.rows.push_back({"1", std::to_string(pack), zone, "2026-10-01 14:40:05", "P"});
        }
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
