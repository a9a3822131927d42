#include "HitTableScan.h"

#include <array>
#include <string_view>

#include "GameWalk.h"
#include "IntegerText.h"

namespace quarnel {

namespace {

constexpr int locationCount = 5;

constexpr std::array<std::string_view, locationCount> locationColumns = {
    "Location_1", "Location_2", "Location_3", "Location_4", "Location_5",
};

// Every location is tested; counter k holds Location_(k+1), tally column k+1.
constexpr std::array<TestedZone, locationCount> hitTableZones = {{
    {0, "chest", 1},
    {1, "back", 2},
    {2, "left shoulder", 3},
    {3, "right shoulder", 4},
    {4, "laser", 5},
}};

}  // namespace

std::string packHitsSql(int packId, std::string_view startFilter)
{
    std::string sql =
        "SELECT H.Game_ID, H.Location_1, H.Location_2, H.Location_3, H.Location_4, "
        "H.Location_5, G.Start_Time FROM W5Hits H JOIN W5Games G ON H.Game_ID = G.Game_ID "
        "WHERE H.HitOn_ID = ";
    appendInteger(sql, packId);
    sql += startFilter;
    sql += " ORDER BY H.Game_ID";
    return sql;
}

void scanPackHits(int loopIndex, const ScanContext& run)
{
    if (skippedAfterStop(run))
        return;
    const int packId = hitTablePackId(loopIndex);
    gamedb::ReadOnlyQuery& query = run.query;
    query.setSql(packHitsSql(packId, run.startFilter));
    query.open();
    const gamedb::Field gameIdField = query.field("Game_ID");
    std::array<gamedb::Field, locationCount> locationFields;
    for (int k = 0; k < locationCount; ++k)
        locationFields[k] = query.field(locationColumns[k]);
    const gamedb::Field startTimeField = query.field("Start_Time");

    // "Red  1": the team, then the pack number within it.
    std::string lineHead(TeamNames[packId % 3]);
    lineHead += ' ';
    appendInteger(lineHead, packId / 3 + 1, 2);

    walkGames<locationCount>(run, packId, gameIdField, startTimeField, lineHead, hitTableZones,
                             [&](std::array<std::int32_t, locationCount>& counts) {
                                 // Counts as stored: NULL reads 0, a negative one lowers.
                                 for (int k = 0; k < locationCount; ++k) {
                                     const std::int32_t hits = query.integer(locationFields[k]);
                                     counts[k] = checkedAdd(counts[k], hits);
                                     run.tally.add(packId, hitTableZones[k].tallyColumn, hits);
                                 }
                             });
}

}  // namespace quarnel
