/*
 * Converts cell text to integers and date-times, and throws a ConversionError naming the column
 * when the text does not fit. TextCursor fetches each cell through the derived class's cell(),
 * answers NULL itself and hands other text to the parsers. Integer reading reports a status first,
 * so that a message is built only on failure.
 */
#include "TextValues.h"

#include <charconv>
#include <string>

#include "Errors.h"
#include "base/MessageText.h"

namespace quarnel::gamedb {

void cannotRead(std::string_view text, std::string_view column, const char* what)
{
    throw ConversionError("Cannot read the value " + quarnel::quoted(text) + " of column " +
                          std::string(column) + " as " + what + ".");
}

namespace {

// Reads exactly `count` digits at `pos`; false if any is not a digit.
bool digits(std::string_view text, std::size_t pos, std::size_t count, int& value)
{
    // Checked before any character is read, so callers may pass text that is too short.
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    // The month must already be known to lie in 1 to 12, as it indexes the table.
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

IntegerText readInteger(std::string_view text, std::int32_t& value) noexcept
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Empty text stops at its own end, so only invalid_argument catches it. Trailing characters
    // are tested before the range: "99999999999x" is not an integer, while "99999999999" is out of
    // range.
    if (stop != end || error == std::errc::invalid_argument)
        return IntegerText::notAnInteger;
    if (error == std::errc::result_out_of_range)
        return IntegerText::outOfRange;
    return IntegerText::valid;
}

void cannotReadInteger(IntegerText status, std::string_view text, std::string_view column)
{
    if (status == IntegerText::outOfRange)
        throw ConversionError("The value " + quarnel::quoted(text) + " of column " +
                              std::string(column) + " lies outside the 32-bit integer range.");
    cannotRead(text, column, "an integer");
}

std::int32_t parseInteger(std::string_view text, std::string_view column)
{
    std::int32_t value = 0;
    const IntegerText status = readInteger(text, value);
    if (status != IntegerText::valid)
        cannotReadInteger(status, text, column);
    return value;
}

DateTime parseDateTime(std::string_view text, std::string_view column)
{
    DateTime result;
    int year, month, day;
    // digits checks its own bounds, but the size test must come before text[4] and text[7].
    // cannotRead does not return, so year, month and day are all set past this point.
    if (!digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
        !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day))
        cannotRead(text, column, "a date-time");
    int hour = 0, minute = 0, second = 0;
    // A time must be complete: 11 to 18 characters are refused.
    if (text.size() > 10) {
        if (text.size() < 19 || text[10] != ' ' || !digits(text, 11, 2, hour) ||
            text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
            !digits(text, 17, 2, second))
            cannotRead(text, column, "a date-time");
        if (text.size() > 19) {
            int fraction;
            // One to six digits must follow the point. They are checked and then dropped, not
            // rounded: "12:00:00.999999" reads as 12:00:00.
            if (text[19] != '.' || text.size() == 20 || text.size() > 26 ||
                !digits(text, 20, text.size() - 20, fraction))
                cannotRead(text, column, "a date-time");
        }
        if (hour > 23 || minute > 59 || second > 59)
            cannotRead(text, column, "a date-time");
    }
    // Taken before the calendar check, which would refuse year 0. The time of day is kept:
    // "0000-00-00 10:30:00" gives day 0 at 10:30.
    if (year == 0 && month == 0 && day == 0) {
        result.hour = hour;
        result.minute = minute;
        result.second = second;
        return result;
    }
    // The month's range is tested before daysInMonth uses it. "2024-02-29" passes; "2023-02-29" is
    // refused.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        cannotRead(text, column, "a date-time");
    return {year, month, day, hour, minute, second};
}

std::int32_t TextCursor::integer(int column) const
{
    std::size_t length;
    const char* value = cell(column, length);
    if (!value)
        return 0;
    std::int32_t result;
    const IntegerText status = readInteger({value, length}, result);
    // The column's name is looked up only to build an error.
    if (status != IntegerText::valid) [[unlikely]]
        cannotReadInteger(status, {value, length}, columnName(column));
    return result;
}

std::string_view TextCursor::text(int column) const
{
    std::size_t length;
    const char* value = cell(column, length);
    if (!value)
        return {};
    // A view of the cell's own bytes, not a copy, so it lasts only as long as the derived cursor
    // keeps them.
    return {value, length};
}

DateTime TextCursor::dateTime(int column) const
{
    std::size_t length;
    const char* value = cell(column, length);
    if (!value)
        return DateTime::dayZero();
    return parseDateTime({value, length}, columnName(column));
}

}  // namespace quarnel::gamedb
