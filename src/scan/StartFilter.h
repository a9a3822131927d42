// The condition that limits a run to the games that start at or after a
// moment: parsed from the user's text, or counted back from today, and
// turned into SQL by the program alone, so nothing the user typed reaches
// the server as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "gamedb/Protocols.h"
#include "gamedb/ReadOnlyQuery.h"

namespace quarnel {

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM[:SS]", a real calendar date and time of
// day with the year from 1 to 9999; anything else gives nothing.
std::optional<DateTime> parseSince(std::string_view text);

// Local midnight `days` days before today.
DateTime midnightDaysAgo(int days);

// " AND G.Start_Time >= CAST('<YYYY-MM-DD HH:MM:SS>' AS <type>)" for the
// queries of `family`, <type> its start time type (FamilyLayout.h). A NULL
// start time never passes it.
std::string startFilterSql(gamedb::Family family, const DateTime& since);

// "SELECT MIN(G.Game_ID) AS First_Game_ID FROM <games table> G WHERE
// <the condition of startFilterSql>": the first game the filter admits.
std::string firstGameSql(gamedb::Family family, const DateTime& since);

// " AND E.Game_ID >= <id>" (event log) or " AND H.Game_ID >= <id>" (hit
// table): bounds the pack's own rows, so an index on the pack and the game
// can skip the older games.
std::string gameBoundSql(gamedb::Family family, std::int32_t firstGameId);

// startFilterSql() followed by gameBoundSql() of the first game the filter
// admits, found by one query (firstGameSql) on `query`. Every game the
// filter admits has an id at or above that one, so the bound changes no
// result; when no game is admitted, or the id does not read as a 32-bit
// integer, the filter is startFilterSql() alone. The query is closed again.
std::string boundedStartFilterSql(gamedb::ReadOnlyQuery& query, gamedb::Family family,
                                  const DateTime& since);

}  // namespace quarnel
