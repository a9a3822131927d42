#include "NewestGame.h"

#include "FamilyLayout.h"
#include "gamedb/Errors.h"

namespace quarnel {

std::string newestGameSql(gamedb::Family family)
{
    const std::string table(layoutOf(family).gamesTable);
    return "SELECT G.Game_ID AS Newest_Game_ID, G.Start_Time AS Newest_Start_Time FROM " +
           table + " G WHERE G.Game_ID = (SELECT MAX(Game_ID) FROM " + table + ")";
}

std::optional<NewestGame> readNewestGame(gamedb::ReadOnlyQuery& query, gamedb::Family family)
{
    query.setSql(newestGameSql(family));
    query.open();
    const gamedb::Field game = query.field("Newest_Game_ID");
    const gamedb::Field start = query.field("Newest_Start_Time");
    std::optional<NewestGame> newest;
    // A value that does not read (an id past 32 bits, a date that is no
    // date) leaves that part unknown: it is no reason to end a run, whose
    // scans say so themselves if they meet it.
    if (!query.eof()) {
        try {
            newest = NewestGame{query.integer(game), std::nullopt};
            const DateTime started = query.dateTime(start);
            if (!query.isNull(start) && started != DateTime::dayZero())
                newest->start = started;
        } catch (const gamedb::ConversionError&) {
        }
    }
    query.close();
    return newest;
}

}  // namespace quarnel
