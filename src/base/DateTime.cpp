/*
 * Turns stored dates into day counts, C library fields and ISO text. weekday(), dayOfYear() and
 * calendarDay() all rest on daysFromCivil(), and appendIsoDateTime() passes calendarDay()'s result
 * to appendIsoDate(). The functions share no state.
 */
#include "DateTime.h"

#include <cstdio>

namespace quarnel {

namespace {

// Days from 1970-01-01 in the proleptic Gregorian calendar.
long daysFromCivil(int y, int m, int d)
{
    // January and February count as the end of the year before, so a leap day falls last and
    // shifts no month after it.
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
    // Day 0 was a Thursday, hence + 4. Below -4 that remainder could be negative, so the second
    // form applies: day -5 gives 0 + 6, Saturday.
    return static_cast<int>(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
}

int dayOfYear(const DateTime& value)
{
    return static_cast<int>(daysFromCivil(value.year, value.month, value.day) -
                            daysFromCivil(value.year, 1, 1));
}

std::tm tmFields(const DateTime& value)
{
    std::tm fields = {};
    fields.tm_year = value.year - 1900;
    fields.tm_mon = value.month - 1;
    fields.tm_mday = value.day;
    fields.tm_hour = value.hour;
    fields.tm_min = value.minute;
    fields.tm_sec = value.second;
    return fields;
}

std::chrono::sys_days calendarDay(const DateTime& value)
{
    return std::chrono::sys_days(std::chrono::days(daysFromCivil(value.year, value.month, value.day)));
}

std::chrono::sys_days mondayOf(std::chrono::sys_days day)
{
    // Weekday differences wrap to 0 to 6 days, so a Sunday goes back six days, not forward one.
    return day - (std::chrono::weekday(day) - std::chrono::Monday);
}

void appendIsoDate(std::string& out, std::chrono::sys_days day)
{
    const std::chrono::year_month_day date(day);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                                     static_cast<unsigned>(date.month()),
                                     static_cast<unsigned>(date.day()));
    out.append(text, static_cast<std::size_t>(length));
}

void appendIsoDateTime(std::string& out, const DateTime& value)
{
    appendIsoDate(out, calendarDay(value));
    char text[16];
    std::snprintf(text, sizeof text, " %02d:%02d", value.hour, value.minute);
    out += text;
}

}  // namespace quarnel
