/*
 * Turns a moment, parsed from strict text or counted back from today, into SQL conditions on a
 * game's start. The text is reduced to checked numbers first, and the SQL is formatted from those
 * numbers and the family's layout. The bounded filter first asks the database for the lowest game
 * id at or after the moment, then joins the start condition and, if that id is usable, a lower
 * bound on the pack rows' game id.
 */
#include "StartFilter.h"

#include <cstdio>
#include <ctime>

#include "FamilyLayout.h"
#include "IntegerText.h"
#include "gamedb/TextValues.h"

namespace quarnel {

namespace {

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, as it indexes the table.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Exactly `width` digits at text[at].
bool readDigits(std::string_view text, std::size_t at, std::size_t width, int& value)
{
    // Also fails when the text ends early, so callers may try a position before checking the
    // length.
    if (at + width > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<DateTime> parseSince(std::string_view text)
{
    DateTime value{};
    value.hour = value.minute = value.second = 0;
    // The length test stands before the first separator is read, so short text is refused without
    // indexing past its end.
    if (!readDigits(text, 0, 4, value.year) || text.size() < 10 || text[4] != '-' ||
        !readDigits(text, 5, 2, value.month) || text[7] != '-' ||
        !readDigits(text, 8, 2, value.day))
        return std::nullopt;
    if (text.size() > 10) {
        if (text[10] != 'T' || !readDigits(text, 11, 2, value.hour) || text.size() < 16 ||
            text[13] != ':' || !readDigits(text, 14, 2, value.minute))
            return std::nullopt;
        // Past the minutes only a full ":SS" is accepted: lengths 17, 18 and above 19 fail.
        if (text.size() > 16 &&
            (text.size() != 19 || text[16] != ':' || !readDigits(text, 17, 2, value.second)))
            return std::nullopt;
    }
    // The month's range is tested before daysInMonth uses it. 2023-02-29 is refused, 2024-02-29
    // passes.
    if (value.year < 1 || value.month < 1 || value.month > 12 || value.day < 1 ||
        value.day > daysInMonth(value.year, value.month) || value.hour > 23 ||
        value.minute > 59 || value.second > 59)
        return std::nullopt;
    return value;
}

DateTime midnightDaysAgo(int days)
{
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    localtime_r(&now, &fields);
    // mktime carries the day back across months and years.
    fields.tm_mday -= days;
    // The day may be zero or negative here: 3 March less 5 days is day -2, which becomes 26
    // February in a common year.
    fields.tm_hour = 12;  // away from any daylight-saving gap
    fields.tm_min = fields.tm_sec = 0;
    // Lets mktime work out whether daylight saving applies on the target day instead of keeping
    // today's setting.
    fields.tm_isdst = -1;
    std::mktime(&fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, 0, 0, 0};
}

namespace {

// "G.Start_Time >= CAST('<YYYY-MM-DD HH:MM:SS>' AS <type>)"
std::string startCondition(gamedb::Family family, const DateTime& since)
{
    // A typed value, not a bare string: Firebird converts a bare string to
    // the column's type, and a dialect-3 DATE rejects one with a time.
    const std::string_view type = layoutOf(family).startTimeType;
    // With a four-digit year the fixed text and the date take 47 characters, which leaves room for
    // a type name of up to 48.
    char text[96];
    const int length = std::snprintf(
        text, sizeof text, "G.Start_Time >= CAST('%04d-%02d-%02d %02d:%02d:%02d' AS %.*s)",
        since.year, since.month, since.day, since.hour, since.minute, since.second,
        static_cast<int>(type.size()), type.data());
    return {text, static_cast<std::size_t>(length)};
}

}  // namespace

std::string startFilterSql(gamedb::Family family, const DateTime& since)
{
    return " AND " + startCondition(family, since);
}

std::string firstGameSql(gamedb::Family family, const DateTime& since)
{
    std::string sql = "SELECT MIN(G.Game_ID) AS First_Game_ID FROM ";
    sql += layoutOf(family).gamesTable;
    sql += " G WHERE ";
    sql += startCondition(family, since);
    return sql;
}

std::string gameBoundSql(gamedb::Family family, std::int32_t firstGameId)
{
    std::string sql = " AND ";
    sql += layoutOf(family).rowGameId;
    sql += " >= ";
    appendInteger(sql, firstGameId);
    return sql;
}

std::string boundedStartFilterSql(gamedb::ReadOnlyQuery& query, gamedb::Family family,
                                  const DateTime& since)
{
    query.setSql(firstGameSql(family, since));
    query.open();
    const gamedb::Field firstGame = query.field("First_Game_ID");
    // Read as text: an id that a scan could not read either gives no bound
    // rather than an error of its own.
    std::int32_t firstGameId = 0;
    // MIN over no games still returns a row, holding NULL, so NULL is the sign that no game is
    // admitted. Both reads need the query open and so come before the close.
    const bool bounded =
        !query.isNull(firstGame) &&
        gamedb::readInteger(query.text(firstGame), firstGameId) == gamedb::IntegerText::valid;
    query.close();
    std::string filter = startFilterSql(family, since);
    if (bounded)
        filter += gameBoundSql(family, firstGameId);
    return filter;
}

}  // namespace quarnel
