#include "EventLogScan.h"

#include <array>

#include "GameWalk.h"
#include "IntegerText.h"
#include "PrintableText.h"

namespace quarnel {

namespace {

constexpr int firstHitEvent = 14;
constexpr int lastHitEvent = 27;

// Zones 4 and 5, the left and right back shoulders, are never reported.
constexpr std::array<TestedZone, 5> testedZones = {{
    {0, "weapon", 0},
    {1, "front", 1},
    {2, "left front shoulder", 2},
    {3, "right front shoulder", 3},
    {6, "back", 6},
}};

}  // namespace

std::string packEventsSql(int packId, std::string_view startFilter)
{
    std::string sql =
        "SELECT E.Game_ID, Player_ID, Event_Type, G.Start_Time, P.Description "
        "FROM vx_player_event_log E JOIN vx_game_stats G ON E.Game_ID = G.Game_ID "
        "JOIN vx_packs P ON E.Player_ID = P.Pack_ID WHERE Player_ID = ";
    appendInteger(sql, packId);
    sql += startFilter;
    sql += " ORDER BY E.Game_ID";
    return sql;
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

    walkGames<zoneCount>(run, packId, gameIdField, startTimeField, description, testedZones,
                         [&](std::array<std::int32_t, zoneCount>& counts) {
                             const std::int32_t eventType = query.integer(eventTypeField);
                             if (eventType < firstHitEvent || eventType > lastHitEvent)
                                 return;
                             const int zone = eventType % zoneCount;
                             counts[zone] = checkedAdd(counts[zone], 1);
                             run.tally.add(packId, zone, 1);
                         });
}

}  // namespace quarnel
