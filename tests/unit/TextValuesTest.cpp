/*
 * Checks the conversion of text to integers and date-times, and two calendar functions. The parse
 * functions take the text and a name, and throw ConversionError for text they refuse; readInteger
 * returns a status instead. One table of bad integers runs through both ways, so that the status
 * and the error message have to agree.
 */
#include <gtest/gtest.h>

#include "gamedb/Errors.h"
#include "gamedb/TextValues.h"

namespace quarnel::gamedb {
namespace {

TEST(ParseInteger, ReadsTheWholeSigned32BitRange)
{
    // The lower end has no positive counterpart in 32 bits, so reading the digits first and
    // negating afterwards would fail for it.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0", 0}, {"7", 7}, {"-7", -7}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseInteger(text, "Event_Type"), expected) << text;
}

TEST(ParseInteger, RejectsWhatIsNotAnInt32)
{
    const std::pair<const char*, IntegerText> cases[] = {
        {"", IntegerText::notAnInteger},
        {"-", IntegerText::notAnInteger},
        {"+1", IntegerText::notAnInteger},
        {"1.5", IntegerText::notAnInteger},
        {" 1", IntegerText::notAnInteger},
        {"1 ", IntegerText::notAnInteger},
        {"abc", IntegerText::notAnInteger},
        {"0x10", IntegerText::notAnInteger},
        // Too many digits, followed by what is no digit: not an integer at all.
        {"99999999999x", IntegerText::notAnInteger},
        {"2147483648", IntegerText::outOfRange},
        {"-2147483649", IntegerText::outOfRange},
        {"99999999999999999999", IntegerText::outOfRange},
    };
    for (const auto& [text, status] : cases) {
        std::int32_t value = 42;
        EXPECT_EQ(readInteger(text, value), status) << "'" << text << "'";
        try {
            parseInteger(text, "Event_Type");
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConversionError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("Event_Type"), std::string::npos) << message;
            // The range is mentioned exactly when the status is outOfRange; other bad text must
            // not be reported as too large.
            EXPECT_EQ(message.find("32-bit integer range") != std::string::npos,
                      status == IntegerText::outOfRange)
                << message;
        }
    }
}

TEST(ParseDateTime, ReadsDatesTimesAndTheZeroDate)
{
    // A missing time means midnight, and a fraction of a second is accepted but not kept. The zero
    // date, whose month and day are no calendar values, gives dayZero() instead of an error.
    const std::pair<const char*, DateTime> cases[] = {
        {"2026-10-01 14:40:05", {2026, 10, 1, 14, 40, 5}},
        {"2026-10-01", {2026, 10, 1, 0, 0, 0}},
        {"2024-02-29 23:59:59.123456", {2024, 2, 29, 23, 59, 59}},
        {"0000-00-00 00:00:00", DateTime::dayZero()},
        {"0000-00-00", DateTime::dayZero()},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseDateTime(text, "Start_Time"), expected) << text;
}

TEST(ParseDateTime, RejectsWhatIsNotADateTime)
{
    // Among these are a 29 February outside a leap year, hour 24, a time without seconds and a
    // point with no digits after it.
    for (const char* text : {"", "yesterday", "2026-13-01", "2023-02-29", "2026-10-01 24:00:00",
                             "2026-10-01T14:40:05", "2026-10-01 14:40", "12", "2026-10-01 14:40:05."})
        EXPECT_THROW(parseDateTime(text, "Start_Time"), ConversionError) << text;
}

TEST(DateTimeFields, WeekdayAndDayOfYear)
{
    EXPECT_EQ(weekday({1899, 12, 30}), 6);  // a Saturday
    EXPECT_EQ(weekday({2026, 12, 16}), 3);  // a Wednesday
    // Days count from 0 at 1 January: the last of the 366 days of 2024 is 365.
    EXPECT_EQ(dayOfYear({2024, 12, 31}), 365);
}

}  // namespace
}  // namespace quarnel::gamedb
