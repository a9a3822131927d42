// The user's date, time and number formats, taken from the environment
// (LC_TIME, LC_NUMERIC) or from a named locale. The formats are explicit so
// that nothing depends on the process's current C locale.
#pragma once

#include <locale.h>

#include <string>

#include "base/DateTime.h"

namespace quarnel {

class UserLocale {
public:
    // The formats of the environment: LC_ALL, LC_TIME, LC_NUMERIC, LANG.
    UserLocale();
    // The formats of a locale such as "de_DE.UTF-8"; throws Error if it is
    // not installed.
    explicit UserLocale(const std::string& name);
    ~UserLocale();
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

    // The short date, then, unless the time is 00:00:00, one blank and the
    // long time (strftime with the locale's D_FMT and T_FMT).
    void appendDateTime(std::string& out, const DateTime& value) const;
    const std::string& decimalSeparator() const { return decimalSeparator_; }

private:
    void load();

    locale_t locale_ = nullptr;
    std::string dateFormat_;
    std::string timeFormat_;
    std::string decimalSeparator_;
};

}  // namespace quarnel
