/*
 * Scans one event-log pack: builds its query, opens it and lets walkGames group the rows into
 * games and write the no-hit lines. The lambda classifies a single row, adding a hit to both the
 * game's counters and the run's tally. The pack's description goes into the run's labels before
 * the walk, since it heads those lines.
 */
#include "EventLogScan.h"

#include <array>

#include "FamilyLayout.h"
#include "GameWalk.h"
#include "PrintableText.h"

namespace quarnel {

namespace {

constexpr int firstHitEvent = 14;
constexpr int lastHitEvent = 27;

}  // namespace

std::string packEventsSql(int packId, std::string_view startFilter)
{
    return packQuery(eventLogLayout, packId, startFilter);
}

void scanPackEvents(int packId, const ScanContext& run)
{
    // Its label is not needed either: a pack without hits has no summary row.
    if (skippedAfterStop(run))
        return;
    gamedb::ReadOnlyQuery& query = run.query;
    query.setSql(packEventsSql(packId, run.startFilter));
    query.open();
    const gamedb::Field gameIdField = query.field("Game_ID");
    const gamedb::Field eventTypeField = query.field("Event_Type");
    const gamedb::Field startTimeField = query.field("Start_Time");
    const gamedb::Field descriptionField = query.field("Description");

    // Read before any end-of-data test: a pack without rows gets an empty label.
    std::string& description = run.labels[packId];
    assignPrintable(description, query.text(descriptionField));

    walkGames<zoneCount>(run, packId, gameIdField, startTimeField, description,
                         eventLogLayout.testedZones, eventLogLayout.counterColumns,
                         [&](std::array<std::int32_t, zoneCount>& counts) {
                             const std::int32_t eventType = query.integer(eventTypeField);
                             // Other events add nothing, yet their rows still belong to the game.
                             if (eventType < firstHitEvent || eventType > lastHitEvent)
                                 return;
                             // Types 14 to 20 and 21 to 27 both map to zones 0 to 6: 14 and 21
                             // give 0, 20 and 27 give 6.
                             const int zone = eventType % zoneCount;
                             counts[zone] = checkedAdd(counts[zone], 1);
                             run.tally.add(packId, zone, 1);
                         });
}

}  // namespace quarnel
