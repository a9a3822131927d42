// The part that both pack scans share: the walk over an open result game by
// game (a game is a run of rows with one Game_ID), the stop test before
// each game, the threshold test after its last row, the no-hit lines and
// the pack's closing empty line. A scan supplies how one row adds to the
// game's counters and the tally, which counters are tested, and how its
// lines open. A run's observer, if any, hears of each pack and game here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "NoHitLine.h"
#include "ScanContext.h"
#include "TestedZone.h"

namespace quarnel {

// After a Stop a pack adds nothing to the tally or the output but its empty
// line, so its query is not even run: appends that line and returns true.
inline bool skippedAfterStop(const ScanContext& run)
{
    if (!run.view.stopRequested())
        return false;
    run.view.appendLine("");
    return true;
}

// Walks the open query from its current row to the end of data, or to the
// first game boundary after a stop request. countRow(counts) adds the
// current row to the game's counters and to the tally. Then appends the
// pack's empty line and closes the query. On an error the query stays open,
// the empty line is not written, and what was added and written stays.
template <std::size_t counterCount, typename CountRow>
void walkGames(const ScanContext& run, int packId, gamedb::Field gameIdField,
               gamedb::Field startTimeField, std::string_view lineHead,
               std::span<const TestedZone> testedZones, std::span<const int> counterColumns,
               CountRow&& countRow)
{
    gamedb::ReadOnlyQuery& query = run.query;
    std::string line;
    const bool observed = run.observer && !query.eof() && !run.view.stopRequested();
    if (observed)
        run.observer->packWalkStarted(packId, lineHead, testedZones, counterColumns);
    while (!query.eof() && !run.view.stopRequested()) {
        const std::int32_t gameId = query.integer(gameIdField);
        const DateTime startTime = query.dateTime(startTimeField);
        const bool startIsNull = run.observer && query.isNull(startTimeField);
        std::array<std::int32_t, counterCount> counts{};

        for (;;) {
            countRow(counts);
            run.view.processPendingEvents();
            query.next();
            if (query.eof() || query.integer(gameIdField) != gameId)
                break;
        }

        std::int32_t total = 0;
        for (const std::int32_t count : counts)
            total = checkedAdd(total, count);
        const bool aboveThreshold = run.view.threshold() < total;
        if (run.observer)
            run.observer->gameWalked({gameId, startTime, startIsNull, counts,
                                      total, aboveThreshold});
        if (!aboveThreshold)
            continue;

        for (const TestedZone& zone : testedZones) {
            if (counts[zone.counter] == 0)
                appendNoHitLine(run, line, lineHead, gameId, startTime, total, zone.name);
        }
    }
    if (observed)
        run.observer->packWalkEnded(run.tally);
    run.view.appendLine("");
    query.close();
}

}  // namespace quarnel
