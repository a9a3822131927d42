// Column values as the Firebird client library delivers them in an XSQLVAR
// (its type without the nullable bit, its scale, its bytes), read as the
// program's integers, date-times and message text. Pure functions: no call
// into the library. The integer and date-time reads allocate nothing.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <string>

#include "TextValues.h"
#include "base/DateTime.h"

namespace quarnel::gamedb {

// Firebird's day `days` (0 = 17 November 1858) at `time` (in units of
// ISC_TIME_SECONDS_PRECISION since midnight; the fraction is dropped).
DateTime fromFirebirdDays(ISC_DATE days, ISC_TIME time) noexcept;

// The value of a column of type `type` as an integer: integers of any
// scale, floating-point numbers and text (CHAR's padding ignored) read when
// they hold a whole number; notAnInteger for a fraction or another type,
// outOfRange for a whole number outside the signed 32-bit range.
// REQUIRES: the value is not NULL.
IntegerText readFirebirdInteger(const XSQLVAR& var, short type, std::int32_t& value) noexcept;

// The value as text for a message, whatever its type; numbers with their
// scale applied ("12.50"), dates as "YYYY-MM-DD[ HH:MM:SS]".
std::string displayValue(const XSQLVAR& var, short type);

}  // namespace quarnel::gamedb
