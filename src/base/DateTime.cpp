#include "DateTime.h"

namespace quarnel {

namespace {

// Days from 1970-01-01 in the proleptic Gregorian calendar.
long daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

int weekday(const DateTime& value)
{
    const long days = daysFromCivil(value.year, value.month, value.day);
    return static_cast<int>(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
}

int dayOfYear(const DateTime& value)
{
    return static_cast<int>(daysFromCivil(value.year, value.month, value.day) -
                            daysFromCivil(value.year, 1, 1));
}

}  // namespace quarnel
