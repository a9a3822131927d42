// Outside text made safe: quoted() for messages, assignPrintable() for
// report lines. Neither may let a byte through that breaks a line or
// drives a terminal.
#include <gtest/gtest.h>

#include <string>

#include "gamedb/MessageText.h"
#include "scan/PrintableText.h"

namespace quarnel {
namespace {

struct QuotedCase {
    std::string text;
    std::size_t limit;
    std::string expected;
};

TEST(Quoted, EscapesEveryControlAndStrayByte)
{
    const QuotedCase cases[] = {
        {"plain Zoë", 80, "'plain Zoë'"},
        {"a\nb\rc\td", 80, "'a\\nb\\rc\\td'"},
        {"it's a\\b", 80, "'it\\'s a\\\\b'"},
        {"\x1B[2J\x7F", 80, "'\\x1B[2J\\x7F'"},
        // C1 in UTF-8: CSI and NEL.
        {"\xC2\x9B" "2J\xC2\x85", 80, "'\\u009B2J\\u0085'"},
        {"\xC2\xA0", 80, "'\xC2\xA0'"},  // U+00A0 is printable
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", 80, "'a\\u2028b\\u2029'"},
        // Bytes of a charset-NONE column that are no UTF-8.
        {"\x9B" "2J\xFF", 80, "'\\x9B2J\\xFF'"},
        {"\xC3", 80, "'\\xC3'"},                  // cut sequence
        {"\xC0\xAF", 80, "'\\xC0\\xAF'"},         // overlong '/'
        {"\xED\xA0\x80", 80, "'\\xED\\xA0\\x80'"},  // surrogate
        // Cut at a character's end, never inside one.
        {"abcdef", 4, "'abcd'..."},
        {"abcd", 4, "'abcd'"},
        {"abcé", 4, "'abc'..."},
        {"abcé", 5, "'abcé'"},
        {"ab\x9B" "cd", 3, "'ab\\x9B'..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gamedb::quoted(c.text, c.limit), c.expected) << "limit " << c.limit;
}

TEST(AssignPrintable, ReplacesWhatBreaksALineOrDrivesATerminal)
{
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"Red 1\tfront", "Red 1\tfront"},
        {"Zoë Ärger ☺ 😀", "Zoë Ärger ☺ 😀"},
        {"a\nb\rc\x1B" "d\x7F", "a" + fffd + "b" + fffd + "c" + fffd + "d" + fffd},
        {"\xC2\x9B" "2J\xC2\x85" "x\xC2\xA0", fffd + "2J" + fffd + "x\xC2\xA0"},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a" + fffd + "b" + fffd + "c"},
        // The noncharacters a text pane takes for its own block marks, and
        // the characters just outside them.
        {"\xEF\xB7\x8F\xEF\xB7\x90\xEF\xB7\x91\xEF\xB7\xAF\xEF\xB7\xB0",
         "\xEF\xB7\x8F" + fffd + fffd + fffd + "\xEF\xB7\xB0"},
        // Stray bytes: C1 values replaced, the rest left as they were.
        {"\x80" "a\x9B" "b\x9F" "c\xA0" "d\xFF", fffd + "a" + fffd + "b" + fffd + "c\xA0" "d\xFF"},
    };
    std::string out = "left over";
    for (const auto& [text, expected] : cases) {
        assignPrintable(out, text);
        EXPECT_EQ(out, expected) << "from " << gamedb::quoted(text);
    }
}

}  // namespace
}  // namespace quarnel
