/*
 * Scans one hit-table pack: turns the loop index into a pack id, runs that pack's query and hands
 * the open result to walkGames, which calls the lambda for each row. A row carries five location
 * counts, which go both to the game's counters, for the threshold and no-hit tests, and to the
 * run's tally. After a stop request no query runs.
 */
#include "HitTableScan.h"

#include <array>
#include <string_view>

#include "GameWalk.h"

namespace quarnel {

namespace {

constexpr int locationCount = 5;

constexpr std::array<std::string_view, locationCount> locationColumns = {
    "Location_1", "Location_2", "Location_3", "Location_4", "Location_5",
};
// The row loop indexes hitTableZones by location, so both tables need one length.
static_assert(hitTableZones.size() == locationCount);

}  // namespace

std::string packHitsSql(int packId, std::string_view startFilter)
{
    return packQuery(hitTableLayout, packId, startFilter);
}

void scanPackHits(int loopIndex, const ScanContext& run)
{
    if (skippedAfterStop(run))
        return;
    // Loop index 21 gives 63 % 60 + 1 = 4, the second Blu pack.
    const int packId = hitTableLayout.packIdAt(loopIndex);
    gamedb::ReadOnlyQuery& query = run.query;
    query.setSql(packHitsSql(packId, run.startFilter));
    query.open();
    const gamedb::Field gameIdField = query.field("Game_ID");
    std::array<gamedb::Field, locationCount> locationFields;
    for (int k = 0; k < locationCount; ++k)
        locationFields[k] = query.field(locationColumns[k]);
    const gamedb::Field startTimeField = query.field("Start_Time");

    std::string lineHead;
    appendPackName(lineHead, hitTableLayout, run.labels, packId);

    walkGames<locationCount>(run, packId, gameIdField, startTimeField, lineHead,
                             hitTableLayout.testedZones,
                             hitTableLayout.counterColumns, [&](std::array<std::int32_t, locationCount>& counts) {
                                 // Counts as stored: NULL reads 0, a negative one lowers.
                                 for (int k = 0; k < locationCount; ++k) {
                                     const std::int32_t hits = query.integer(locationFields[k]);
                                     // A game's sum of 0 reads as no hit, even from 2 and -2.
                                     counts[k] = checkedAdd(counts[k], hits);
                                     run.tally.add(packId, hitTableZones[k].tallyColumn, hits);
                                 }
                             });
}

}  // namespace quarnel
