// Column values as the Firebird client library delivers them: day numbers,
// whole numbers in columns of every numeric and text type, and the text
// that messages show.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "gamedb/FirebirdValues.h"

namespace quarnel::gamedb {
namespace {

// An XSQLVAR over bytes of its own.
struct Value {
    // Copies the raw bytes of the value, so T must be a plain type such as ISC_LONG or double, and
    // its size becomes the column length.
    template <typename T>
    Value(short type, T value, short scale = 0)
    {
        std::memcpy(bytes, &value, sizeof value);
        init(type, sizeof value, scale);
    }
    // Callers must pass a real std::string. A bare literal would pick the template above, which
    // would store the pointer's bytes instead of the characters.
    Value(short type, const std::string& text)
    {
        if (type == SQL_VARYING) {
            // A VARCHAR starts with a two-byte length, which leaves 62 of the 64 bytes for text.
            // `sqllen` counts the characters without that prefix.
            const unsigned short length = static_cast<unsigned short>(text.size());
            std::memcpy(bytes, &length, 2);
            std::memcpy(bytes + 2, text.data(), text.size());
        } else
            std::memcpy(bytes, text.data(), text.size());
        init(type, static_cast<short>(text.size()), 0);
    }
    // Points `var` at this object's own bytes. A copy would still point into the original, so
    // tables build their values in place and loops take them by reference.
    void init(short type, std::size_t length, short scale)
    {
        var.sqltype = type;
        var.sqlscale = scale;
        var.sqllen = static_cast<short>(length);
        var.sqldata = bytes;
    }
    // Aligned for the widest values stored, 64-bit integers and doubles, in case they are read
    // through a typed pointer.
    alignas(8) char bytes[64] = {};
    XSQLVAR var{};
};

TEST(FirebirdValuesTest, DayNumbersReadAsCalendarDates)
{
    // 14:40:05 is 52805 seconds, counted in ticks of 1/10000 second. The extra 1234 ticks are less
    // than a second, and the expected time drops them.
    const ISC_TIME afternoon = (14 * 3600 + 40 * 60 + 5) * ISC_TIME_SECONDS_PRECISION + 1234;
    // Day 0 is 17 November 1858, and earlier days are negative. The cases cover both ends of years
    // 1 to 9999 and the step from a leap day, 60369, to 1 March.
    const struct {
        ISC_DATE days;
        ISC_TIME time;
        DateTime expected;
    } cases[] = {
        {0, 0, {1858, 11, 17, 0, 0, 0}},
        {15018, 0, {1899, 12, 30, 0, 0, 0}},
        {51544, afternoon, {2000, 1, 1, 14, 40, 5}},
        {60369, 0, {2024, 2, 29, 0, 0, 0}},
        {60370, 0, {2024, 3, 1, 0, 0, 0}},
        {-678575, 0, {1, 1, 1, 0, 0, 0}},
        {2973483, 86399 * ISC_TIME_SECONDS_PRECISION, {9999, 12, 31, 23, 59, 59}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromFirebirdDays(c.days, c.time), c.expected) << "day " << c.days;
}

TEST(FirebirdValuesTest, WholeNumbersOfEveryTypeReadAsIntegers)
{
    // The stored number times ten to the power of the scale is the value: 500 at scale -2 is 5,
    // 550 is 5.5 and no integer, 3 at scale 1 is 30. The range applies after scaling, so
    // -214748364800 at scale -2 just fits as INT32_MIN, while the same number without its sign is
    // one too large. Text is stricter than numbers: '5.0' is refused though NUMERIC 5.00 is
    // accepted, but the padding of a CHAR is ignored.
    const struct {
        const char* name;
        Value value;
        IntegerText status;
        std::int32_t expected;
    } cases[] = {
        {"SMALLINT", {SQL_SHORT, ISC_SHORT(-7)}, IntegerText::valid, -7},
        {"NUMERIC(9,2) 5.00", {SQL_LONG, ISC_LONG(500), -2}, IntegerText::valid, 5},
        {"NUMERIC(9,2) 5.50", {SQL_LONG, ISC_LONG(550), -2}, IntegerText::notAnInteger, 0},
        {"NUMERIC(9,2) -0.05", {SQL_LONG, ISC_LONG(-5), -2}, IntegerText::notAnInteger, 0},
        {"scale 1", {SQL_SHORT, ISC_SHORT(3), 1}, IntegerText::valid, 30},
        {"BIGINT largest", {SQL_INT64, ISC_INT64(INT32_MAX)}, IntegerText::valid, INT32_MAX},
        {"BIGINT too large", {SQL_INT64, ISC_INT64(5000000000)}, IntegerText::outOfRange, 0},
        {"BIGINT too small", {SQL_INT64, ISC_INT64(-2147483649)}, IntegerText::outOfRange, 0},
        {"NUMERIC(18,2) smallest", {SQL_INT64, ISC_INT64(-214748364800), -2},
         IntegerText::valid, INT32_MIN},
        {"NUMERIC(18,2) too large", {SQL_INT64, ISC_INT64(214748364800), -2},
         IntegerText::outOfRange, 0},
        {"dialect-1 NUMERIC(15,0)", {SQL_DOUBLE, 5.0}, IntegerText::valid, 5},
        {"dialect-1 NUMERIC(15,2) 12.5", {SQL_DOUBLE, 12.5, -2}, IntegerText::notAnInteger, 0},
        {"DOUBLE smallest", {SQL_DOUBLE, -2147483648.0}, IntegerText::valid, INT32_MIN},
        {"DOUBLE too large", {SQL_DOUBLE, 2147483648.0}, IntegerText::outOfRange, 0},
        {"DOUBLE NaN", {SQL_DOUBLE, std::nan("")}, IntegerText::notAnInteger, 0},
        {"DOUBLE infinity", {SQL_DOUBLE, HUGE_VAL}, IntegerText::notAnInteger, 0},
        {"FLOAT", {SQL_FLOAT, 7.0f}, IntegerText::valid, 7},
        {"FLOAT fraction", {SQL_FLOAT, 0.5f}, IntegerText::notAnInteger, 0},
        {"VARCHAR '5'", {SQL_VARYING, std::string("5")}, IntegerText::valid, 5},
        {"VARCHAR '5.0'", {SQL_VARYING, std::string("5.0")}, IntegerText::notAnInteger, 0},
        {"VARCHAR too large", {SQL_VARYING, std::string("2147483648")}, IntegerText::outOfRange,
         0},
        {"CHAR(4) '-12 '", {SQL_TEXT, std::string("-12 ")}, IntegerText::valid, -12},
        {"CHAR(3) 'abc'", {SQL_TEXT, std::string("abc")}, IntegerText::notAnInteger, 0},
        {"DATE", {SQL_TYPE_DATE, ISC_DATE(5)}, IntegerText::notAnInteger, 0},
    };
    for (const auto& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(readFirebirdInteger(c.value.var, c.value.var.sqltype, value), c.status)
            << c.name;
        // For the other outcomes the 0 in the table is a filler, and nothing is required of
        // `value`.
        if (c.status == IntegerText::valid) {
            EXPECT_EQ(value, c.expected) << c.name;
        }
    }
}

TEST(FirebirdValuesTest, MessagesShowValuesAsWritten)
{
    ISC_TIMESTAMP moment{60369, (23 * 3600 + 59 * 60 + 59) * ISC_TIME_SECONDS_PRECISION};
    // Edges of the formatting: -5 at scale -2 must keep its sign although the whole part is 0,
    // INT64_MIN has no positive counterpart to negate into, and 0.1f must not show the extra
    // digits it gains when widened to double. CHAR padding stays in the text here, unlike when an
    // integer is read. 3661 seconds give one hour, one minute and one second.
    const struct {
        Value value;
        const char* expected;
    } cases[] = {
        {{SQL_LONG, ISC_LONG(1250), -2}, "12.50"},
        {{SQL_LONG, ISC_LONG(-5), -2}, "-0.05"},
        {{SQL_INT64, ISC_INT64(INT64_MIN)}, "-9223372036854775808"},
        {{SQL_SHORT, ISC_SHORT(3), 2}, "300"},
        {{SQL_DOUBLE, 12.5}, "12.5"},
        {{SQL_FLOAT, 0.1f}, "0.1"},
        {{SQL_TEXT, std::string("AB  ")}, "AB  "},
        {{SQL_VARYING, std::string("Alpha")}, "Alpha"},
        {{SQL_TYPE_DATE, ISC_DATE(60369)}, "2024-02-29"},
        {{SQL_TIMESTAMP, moment}, "2024-02-29 23:59:59"},
        {{SQL_TYPE_TIME, ISC_TIME(3661 * ISC_TIME_SECONDS_PRECISION)}, "01:01:01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayValue(c.value.var, c.value.var.sqltype), c.expected);
}

}  // namespace
}  // namespace quarnel::gamedb
