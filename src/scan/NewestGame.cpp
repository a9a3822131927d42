#include "NewestGame.h"

#include "FamilyLayout.h"

namespace quarnel {

std::string newestGameSql(gamedb::Family family)
{
    const std::string_view table = layoutOf(family).gamesTable;
    std::string sql = "SELECT G.Game_ID, G.Start_Time FROM ";
    sql += table;
    sql += " G WHERE G.Game_ID = (SELECT MAX(Game_ID) FROM ";
    sql += table;
    sql += ')';
    return sql;
}

std::optional<NewestGame> readNewestGame(gamedb::ReadOnlyQuery& query, gamedb::Family family)
{
    query.setSql(newestGameSql(family));
    query.open();
    std::optional<NewestGame> newest;
    if (!query.eof()) {
        const gamedb::Field game = query.field("Game_ID");
        const gamedb::Field start = query.field("Start_Time");
        newest = NewestGame{query.integer(game), std::nullopt};
        if (!query.isNull(start))
            newest->start = query.dateTime(start);
    }
    query.close();
    return newest;
}

}  // namespace quarnel
