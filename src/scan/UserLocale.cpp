#include "UserLocale.h"

#include <langinfo.h>

#include <ctime>

#include "base/Error.h"

namespace quarnel {

UserLocale::UserLocale()
{
    // Each category on its own: an uninstalled LC_TIME must not take a
    // valid LC_NUMERIC down with it. A category that cannot be had falls
    // back to "C", as setlocale does.
    locale_ = newlocale(LC_TIME_MASK, "", nullptr);
    if (!locale_)
        locale_ = newlocale(LC_TIME_MASK, "C", nullptr);
    if (locale_t both = newlocale(LC_NUMERIC_MASK, "", locale_))
        locale_ = both;
    else
        locale_ = newlocale(LC_NUMERIC_MASK, "C", locale_);
    load();
}

UserLocale::UserLocale(const std::string& name)
{
    locale_ = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, name.c_str(), nullptr);
    if (!locale_)
        throw Error("The locale " + name + " is not installed.");
    load();
}

UserLocale::~UserLocale()
{
    freelocale(locale_);
}

void UserLocale::load()
{
    dateFormat_ = nl_langinfo_l(D_FMT, locale_);
    timeFormat_ = nl_langinfo_l(T_FMT, locale_);
    decimalSeparator_ = nl_langinfo_l(RADIXCHAR, locale_);
}

void UserLocale::appendDateTime(std::string& out, const DateTime& value) const
{
    std::tm fields = tmFields(value);
    fields.tm_wday = weekday(value);
    fields.tm_yday = dayOfYear(value);
    fields.tm_isdst = -1;
    char buffer[128];
    std::size_t length = strftime_l(buffer, sizeof buffer, dateFormat_.c_str(), &fields, locale_);
    out.append(buffer, length);
    if (!value.isMidnight()) {
        out += ' ';
        length = strftime_l(buffer, sizeof buffer, timeFormat_.c_str(), &fields, locale_);
        out.append(buffer, length);
    }
}

}  // namespace quarnel
