// The newest game in the database, whatever the period a run reads: one
// cheap query on the games table's key, so that a nightly check tells an
// arena that stopped writing games from one that had a quiet week.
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
    std::optional<DateTime> start;  // none for a NULL start time
};

// "SELECT G.Game_ID, G.Start_Time FROM <games table> G WHERE G.Game_ID =
// (SELECT MAX(Game_ID) FROM <games table>)".
std::string newestGameSql(gamedb::Family family);

// The game of the highest id, by newestGameSql() on `query`, closed again;
// none when the table has no game.
std::optional<NewestGame> readNewestGame(gamedb::ReadOnlyQuery& query, gamedb::Family family);

}  // namespace quarnel
