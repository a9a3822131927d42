// The newest game of a family's games table: the highest game id and its
// start time, read by one query that the table's key answers at once. It
// tells whether the arena's system still writes the database, whatever
// period a run reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/DateTime.h"
#include "gamedb/Protocols.h"
#include "gamedb/ReadOnlyQuery.h"

namespace quarnel {

struct NewestGame {
    std::int32_t game = 0;
    // Nothing when the game has no start time (NULL, or MySQL's zero date).
    std::optional<DateTime> start;
};

// "SELECT G.Game_ID AS Newest_Game_ID, G.Start_Time AS Newest_Start_Time
// FROM <games table> G WHERE G.Game_ID = (SELECT MAX(Game_ID) FROM <games
// table>)".
std::string newestGameSql(gamedb::Family family);

// The newest game, read by newestGameSql on `query`, which is closed again;
// nothing when the table holds no game. Throws what the query throws.
std::optional<NewestGame> readNewestGame(gamedb::ReadOnlyQuery& query, gamedb::Family family);

}  // namespace quarnel
