// The condition that limits a run to the games that start at or after a
// moment: parsed from the user's text, or counted back from today, and
// turned into SQL by the program alone, so nothing the user typed reaches
// the server as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gamedb/DateTime.h"

namespace quarnel {

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM[:SS]", a real calendar date and time of
// day with the year from 1 to 9999; anything else gives nothing.
std::optional<gamedb::DateTime> parseSince(std::string_view text);

// Local midnight `days` days before today.
gamedb::DateTime midnightDaysAgo(int days);

// " AND G.Start_Time >= CAST('<YYYY-MM-DD HH:MM:SS>' AS <type>)" for the
// queries of a family: DATETIME for the event log, TIMESTAMP for the hit
// table (also a dialect-1 DATE or a dialect-3 DATE compares with it). A NULL
// start time never passes it.
std::string startFilterSql(bool eventLog, const gamedb::DateTime& since);

}  // namespace quarnel
