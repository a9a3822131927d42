// A calendar date and time of day as the game database stores it, without
// time zone. Day 0 (30 December 1899, 00:00) is what NULL and MySQL's zero
// date read as.
#pragma once

#include <chrono>
#include <ctime>
#include <cstdint>
#include <string>

namespace quarnel {

struct DateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    static constexpr DateTime dayZero() { return {}; }
    bool isMidnight() const { return hour == 0 && minute == 0 && second == 0; }
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Day of the week, 0 = Sunday, for strftime's fields.
int weekday(const DateTime& value);
// Day of the year, 0 = 1 January.
int dayOfYear(const DateTime& value);

// `value`'s fields in a std::tm, for the C library's time functions; the
// day of the week and of the year are left 0.
std::tm tmFields(const DateTime& value);

// The calendar day of `value` as stored (no time zone), in the proleptic
// Gregorian calendar.
std::chrono::sys_days calendarDay(const DateTime& value);
// The Monday of the ISO week that holds `day`.
std::chrono::sys_days mondayOf(std::chrono::sys_days day);
// "2026-12-16".
void appendIsoDate(std::string& out, std::chrono::sys_days day);
// "2026-12-16 15:20": the date and time as stored, to the minute.
void appendIsoDateTime(std::string& out, const DateTime& value);

}  // namespace quarnel
