/*
 * Turns one pack's event rows, sorted by game, into tally counts and report lines. The outer loop
 * takes one game per pass; the inner loop counts its hits per zone and stops at the first row of
 * another game, from which the next pass starts. The game's total is then held against the
 * threshold. An exception skips the closing empty line and the close of the query, while tallies
 * and lines already made remain.
 */
#include "ScanPackEvents.h"

#include <array>
#include <string_view>

#include "IntegerText.h"

namespace quarnel {

namespace {

// Types 14 to 27 run through the seven zones twice, so the remainder by 7 is the zone: 14 and 21
// give 0 (weapon), 20 and 27 give 6 (back).
constexpr int firstHitEvent = 14;
constexpr int lastHitEvent = 27;

constexpr std::array<std::string_view, zoneCount> EventZoneNames = {
    "weapon",
    "front",
    "left front shoulder",
    "right front shoulder",
    "left back shoulder",
    "right back shoulder",
    "back",
};

// Zones 4 and 5 (the back shoulders) are never reported.
constexpr std::array<int, 5> testedZones = {0, 1, 2, 3, 6};

}  // namespace

std::string packEventsSql(int packId)
{
    std::string sql =
        "SELECT E.Game_ID, Player_ID, Event_Type, G.Start_Time, P.Description "
        "FROM vx_player_event_log E JOIN vx_game_stats G ON E.Game_ID = G.Game_ID "
        "JOIN vx_packs P ON E.Player_ID = P.Pack_ID WHERE Player_ID = ";
    appendInteger(sql, packId);
    sql += " ORDER BY E.Game_ID";
    return sql;
}

void ScanPackEvents(int packId, const ScanContext& run)
{
    gamedb::ReadOnlyQuery& query = run.query;
    query.setSql(packEventsSql(packId));
    query.open();
    const gamedb::Field gameIdField = query.field("Game_ID");
    const gamedb::Field eventTypeField = query.field("Event_Type");
    const gamedb::Field startTimeField = query.field("Start_Time");
    const gamedb::Field descriptionField = query.field("Description");

    // Read before any end-of-data test: a pack without rows gets an empty label.
    std::string& description = run.labels[packId];
    description = query.text(descriptionField);

    std::string line;
    // Stop is looked at between games only, so a game once begun is counted to its last row.
    while (!query.eof() && !run.view.stopRequested()) {
        const std::int32_t gameId = query.integer(gameIdField);
        const gamedb::DateTime startTime = query.dateTime(startTimeField);
        std::array<std::int32_t, zoneCount> counts{};

        for (;;) {
            const std::int32_t eventType = query.integer(eventTypeField);
            if (eventType >= firstHitEvent && eventType <= lastHitEvent) {
                const int zone = eventType % zoneCount;
                counts[zone] = checkedAdd(counts[zone], 1);
                run.tally.add(packId, zone, 1);
            }
            run.view.processPendingEvents();
            query.next();
            if (query.eof() || query.integer(gameIdField) != gameId)
                break;
        }

        std::int32_t total = 0;
        // Hits on the back shoulders count here too, though those zones get no line.
        for (const std::int32_t count : counts)
            total = checkedAdd(total, count);
        // Read after the game's rows, since handling pending events may change it. At 30, a total
        // of 30 is skipped and 31 is tested.
        if (run.view.threshold() >= total)
            continue;

        for (const int zone : testedZones) {
            if (counts[zone] != 0)
                continue;
            line.assign(description);
            line += ": game ";
            appendInteger(line, gameId, 3);
            line += " at ";
            run.locale.appendDateTime(line, startTime);
            line += ": ";
            appendInteger(line, total);
            line += " hits on the whole pack, but no hits on the ";
            line += EventZoneNames[zone];
            line += '.';
            run.view.appendLine(line);
        }
    }
    run.view.appendLine("");
    query.close();
}

}  // namespace quarnel
