/*
 * Checks how a locale, named or taken from the environment, writes a date and time and which
 * decimal separator it gives. Table rows each build their own UserLocale and compare the text it
 * appends. The environment tests set the LC_ variables, construct the object, then set LC_ALL to C
 * before asking it anything, so a locale read late would give C's answers.
 */
#include <gtest/gtest.h>

#include "base/Error.h"
#include "scan/UserLocale.h"

namespace quarnel {
namespace {

struct DateCase {
    const char* locale;
    DateTime value;
    const char* expected;
};

// The formats `date +'%x %X'` prints under each locale.
TEST(UserLocale, WritesTheShortDateAndTheLongTimeUnlessMidnight)
{
    // Midnight drops the time, yet one second later it prints as 00:00:01. In the 12-hour locale
    // 0:30 becomes 12:30:00 AM.
    const DateCase cases[] = {
        {"C", {2026, 10, 1, 14, 40, 5}, "10/01/26 14:40:05"},
        {"C", {2026, 10, 1, 0, 0, 0}, "10/01/26"},
        {"C", {2026, 10, 1, 0, 0, 1}, "10/01/26 00:00:01"},
        {"en_US.UTF-8", {2026, 10, 1, 14, 40, 5}, "10/01/2026 02:40:05 PM"},
        {"en_US.UTF-8", {2026, 10, 1, 0, 30, 0}, "10/01/2026 12:30:00 AM"},
        {"de_DE.UTF-8", {2026, 10, 1, 14, 40, 5}, "01.10.2026 14:40:05"},
        {"de_DE.UTF-8", DateTime::dayZero(), "30.12.1899"},
        {"C", DateTime::dayZero(), "12/30/99"},
    };
    for (const auto& c : cases) {
        const UserLocale locale(c.locale);
        std::string text;
        // The call appends, so text must start empty for each row.
        locale.appendDateTime(text, c.value);
        EXPECT_EQ(text, c.expected) << c.locale;
    }
}

TEST(UserLocale, DecimalSeparatorComesFromTheLocale)
{
    EXPECT_EQ(UserLocale("C").decimalSeparator(), ".");
    EXPECT_EQ(UserLocale("en_US.UTF-8").decimalSeparator(), ".");
    EXPECT_EQ(UserLocale("de_DE.UTF-8").decimalSeparator(), ",");
}

TEST(UserLocale, FollowsTheEnvironment)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const UserLocale fromEnvironment;
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(fromEnvironment.decimalSeparator(), ",");
}

// Each category is taken on its own: an uninstalled one falls back to C
// without taking the other with it.
TEST(UserLocale, TakesEachCategoryOnItsOwn)
{
    struct Case {
        const char* time;
        const char* numeric;
        const char* date;
        const char* separator;
    };
    const Case cases[] = {
        {"xx_XX.NOPE", "de_DE.UTF-8", "10/01/26 14:40:05", ","},
        {"de_DE.UTF-8", "xx_XX.NOPE", "01.10.2026 14:40:05", "."},
        {"xx_XX.NOPE", "xx_XX.NOPE", "10/01/26 14:40:05", "."},
    };
    for (const Case& c : cases) {
        // LC_ALL overrides both category variables and is still C from the previous pass, so it
        // has to go first.
        unsetenv("LC_ALL");
        setenv("LC_TIME", c.time, 1);
        setenv("LC_NUMERIC", c.numeric, 1);
        const UserLocale fromEnvironment;
        setenv("LC_ALL", "C", 1);
        std::string text;
        fromEnvironment.appendDateTime(text, {2026, 10, 1, 14, 40, 5});
        EXPECT_EQ(text, c.date) << "LC_TIME=" << c.time << " LC_NUMERIC=" << c.numeric;
        EXPECT_EQ(fromEnvironment.decimalSeparator(), c.separator)
            << "LC_TIME=" << c.time << " LC_NUMERIC=" << c.numeric;
    }
}

TEST(UserLocale, UnknownLocaleIsAnError)
{
    // A locale asked for by name throws, while an unknown one from the environment falls back to
    // C.
    EXPECT_THROW(UserLocale("xx_XX.NOPE"), Error);
}

}  // namespace
}  // namespace quarnel
