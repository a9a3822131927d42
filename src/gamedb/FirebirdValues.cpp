/*
 * Turns the raw bytes of a Firebird column into a 32-bit integer, a date-time or message text.
 * Both readers switch on the column type, fetch the bytes through valueOf or textOf, then apply
 * the scale. readFirebirdInteger refuses whatever would lose a fraction or overflow, while
 * displayValue gives some text for every type. Neither looks at the NULL indicator, so the caller
 * must have done so.
 */
#include "FirebirdValues.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace quarnel::gamedb {

namespace {

constexpr std::chrono::sys_days firebirdDayZero =
    std::chrono::year(1858) / std::chrono::November / 17;

template <typename T>
T valueOf(const XSQLVAR& var)
{
    // Copied byte by byte because sqldata is a plain character buffer that need not be aligned for
    // T.
    T value;
    std::memcpy(&value, var.sqldata, sizeof value);
    return value;
}

std::string_view textOf(const XSQLVAR& var, short type)
{
    // A VARYING value starts with its length in two bytes, and its text is taken exactly as long
    // as that says.
    if (type == SQL_VARYING)
        return {var.sqldata + 2, valueOf<unsigned short>(var)};
    // A CHAR value fills all sqllen bytes, with blanks at the end. For a value of blanks alone the
    // search gives npos, and npos + 1 wraps to 0, which yields an empty view.
    std::string_view value(var.sqldata, static_cast<std::size_t>(var.sqllen));
    return value.substr(0, value.find_last_not_of(' ') + 1);
}

// value × 10^scale, when that is a whole number in the 32-bit range.
IntegerText scaledInteger(std::int64_t value, int scale, std::int32_t& result) noexcept
{
    // A negative scale divides one decimal place at a time: 1200 at scale -2 becomes 120, then 12,
    // while 1250 becomes 125 and stops there as notAnInteger. A fraction is therefore reported
    // even when the number is also too large.
    for (; scale < 0; ++scale) {
        if (value % 10 != 0)
            return IntegerText::notAnInteger;
        value /= 10;
    }
    // Checking the range before each multiplication keeps the product within 64 bits, however
    // large the scale. A value already out of range cannot come back by growing.
    for (; scale > 0; --scale) {
        if (value > INT32_MAX || value < INT32_MIN)
            return IntegerText::outOfRange;
        value *= 10;
    }
    if (value > INT32_MAX || value < INT32_MIN)
        return IntegerText::outOfRange;
    result = static_cast<std::int32_t>(value);
    return IntegerText::valid;
}

IntegerText wholeInteger(double value, std::int32_t& result) noexcept
{
    // The range test must come before the cast, as converting a double that does not fit an
    // int32_t is undefined. NaN and the infinities leave here as notAnInteger.
    if (!std::isfinite(value) || std::trunc(value) != value)
        return IntegerText::notAnInteger;
    if (value > INT32_MAX || value < INT32_MIN)
        return IntegerText::outOfRange;
    result = static_cast<std::int32_t>(value);
    return IntegerText::valid;
}

}  // namespace

DateTime fromFirebirdDays(ISC_DATE days, ISC_TIME time) noexcept
{
    const std::chrono::year_month_day date{firebirdDayZero + std::chrono::days(days)};
    // The integer division drops the fraction, and the parts follow from the seconds: 3661 gives
    // hour 1, minute 61 % 60 = 1 and second 1.
    const unsigned seconds = time / ISC_TIME_SECONDS_PRECISION;
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(seconds / 3600),
            static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

IntegerText readFirebirdInteger(const XSQLVAR& var, short type, std::int32_t& value) noexcept
{
    switch (type) {
    case SQL_SHORT: return scaledInteger(valueOf<ISC_SHORT>(var), var.sqlscale, value);
    case SQL_LONG: return scaledInteger(valueOf<ISC_LONG>(var), var.sqlscale, value);
    case SQL_INT64: return scaledInteger(valueOf<ISC_INT64>(var), var.sqlscale, value);
    // A dialect-1 NUMERIC is a double that holds the value itself: its
    // scale only says how to show it.
    case SQL_FLOAT: return wholeInteger(valueOf<float>(var), value);
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return wholeInteger(valueOf<double>(var), value);
    case SQL_TEXT:
    case SQL_VARYING: return readInteger(textOf(var, type), value);
    default: return IntegerText::notAnInteger;
    }
}

std::string displayValue(const XSQLVAR& var, short type)
{
    const auto scaled = [&](std::int64_t value) {
        // Negated as an unsigned number, because the lowest 64-bit value has no positive
        // counterpart in the signed type.
        const unsigned long long magnitude =
            value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        std::string digits = std::to_string(magnitude);
        if (var.sqlscale < 0) {
            const std::size_t places = static_cast<std::size_t>(-var.sqlscale);
            // Zeros are put in front so that a digit stands before the point: -5 at scale -2 goes
            // from "5" to "005", then "0.05", and gets its sign last.
            if (digits.size() <= places)
                digits.insert(0, places + 1 - digits.size(), '0');
            digits.insert(digits.size() - places, 1, '.');
        } else if (var.sqlscale > 0)
            digits.append(static_cast<std::size_t>(var.sqlscale), '0');
        return (value < 0 ? "-" : "") + digits;
    };
    char buffer[64];
    // Whole numbers in full ("3000000000", not "3e+09"), others as short
    // as they read back.
    const auto shortest = [&buffer](auto value) {
        // The bound keeps the fixed form to 18 digits and a sign, well inside the buffer; 1e300
        // written in full would not fit. NaN and infinity fail the test and take the short form.
        const bool whole = std::trunc(value) == value && std::fabs(value) < 1e18;
        return std::string(buffer, (whole ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                                          std::chars_format::fixed)
                                          : std::to_chars(buffer, buffer + sizeof buffer, value))
                                       .ptr);
    };
    switch (type) {
    case SQL_SHORT: return scaled(valueOf<ISC_SHORT>(var));
    case SQL_LONG: return scaled(valueOf<ISC_LONG>(var));
    case SQL_INT64: return scaled(valueOf<ISC_INT64>(var));
    case SQL_FLOAT: return shortest(valueOf<float>(var));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return shortest(valueOf<double>(var));
    // Unlike readFirebirdInteger, this keeps the padding blanks of a CHAR, so the message shows
    // the column at its full length.
    case SQL_TEXT: return std::string(var.sqldata, static_cast<std::size_t>(var.sqllen));
    case SQL_VARYING: return std::string(textOf(var, type));
    case SQL_BOOLEAN: return *var.sqldata ? "TRUE" : "FALSE";
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE: {
        const DateTime value =
            type == SQL_TYPE_DATE
                ? fromFirebirdDays(valueOf<ISC_DATE>(var), 0)
                : fromFirebirdDays(valueOf<ISC_TIMESTAMP>(var).timestamp_date,
                                   valueOf<ISC_TIMESTAMP>(var).timestamp_time);
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", value.year,
                      value.month, value.day, value.hour, value.minute, value.second);
        // A plain date was formatted with a midnight time, and the first 10 characters,
        // "YYYY-MM-DD", leave that out.
        return type == SQL_TYPE_DATE ? std::string(buffer, 10) : std::string(buffer);
    }
    case SQL_TYPE_TIME: {
        const unsigned seconds = valueOf<ISC_TIME>(var) / ISC_TIME_SECONDS_PRECISION;
        std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
        return buffer;
    }
    case SQL_BLOB: return "(a blob)";
    default: return "(a value of Firebird type " + std::to_string(type) + ")";
    }
}

}  // namespace quarnel::gamedb
