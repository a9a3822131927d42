// Outside text made safe: quarnel::quoted() for messages, assignPrintable() for
// report lines, neither letting a byte through that breaks a line or drives
// a terminal; and the strings of the JSON and CSV documents, valid UTF-8
// that their parsers read back.
#include <gtest/gtest.h>

#include <string>

#include "base/MessageText.h"
#include "report/Findings.h"
#include "report/FindingsWriters.h"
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
        EXPECT_EQ(quarnel::quoted(c.text, c.limit), c.expected) << "limit " << c.limit;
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
        EXPECT_EQ(out, expected) << "from " << quarnel::quoted(text);
    }
}

// A pack labelled `label` with one game walked.
Findings findingsOfPack(std::string_view label)
{
    static constexpr TestedZone zones[] = {{0, "front", 1}};
    const std::int32_t counts[] = {1};
    HitTally tally;
    Findings findings;
    static constexpr int columns[] = {1};
    findings.packWalkStarted(0, label, zones, columns);
    findings.gameWalked({7, {}, true, counts, 1, false});
    findings.scansEnded(tally);
    return findings;
}

TEST(DocumentStrings, MendWhatIsNoUtf8AndEscapeWhatTheFormatNeeds)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string json;  // between the quotes
        std::string csv;
    };
    const Case cases[] = {
        {"Zoë 😀", "Zoë 😀", "Zoë 😀"},
        {"Red, \"one\"\\", "Red, \\\"one\\\"\\\\", "\"Red, \"\"one\"\"\\\""},
        {"a\nb\rc\td", "a\\nb\\u000dc\\td", "\"a\nb\rc\td\""},
        // JSON escapes every C0 control and DEL; CSV quotes only for its own
        // separators.
        {"\x01\x1B[2J\x7F", "\\u0001\\u001b[2J\\u007f", "\x01\x1B[2J\x7F"},
        {"\xC2\x9B" "2J", "\xC2\x9B" "2J", "\xC2\x9B" "2J"},
        // Each byte that starts no well-formed sequence is one U+FFFD.
        {"\x80" "a\xFF", fffd + "a" + fffd, fffd + "a" + fffd},
        {"\xC3\xA9\xC3", "\xC3\xA9" + fffd, "\xC3\xA9" + fffd},  // cut at the end
        {"\xE2\x82" "a", fffd + fffd + "a", fffd + fffd + "a"},       // cut before a letter
        {"\xC0\xAF\xE0\x80\xAF", fffd + fffd + fffd + fffd + fffd,
         fffd + fffd + fffd + fffd + fffd},                                  // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd, fffd + fffd + fffd},         // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, fffd + fffd + fffd + fffd},
        {"\xF4\x8F\xBF\xBF,", "\xF4\x8F\xBF\xBF,", "\"\xF4\x8F\xBF\xBF,\""},  // U+10FFFF
    };
    for (const Case& c : cases) {
        const Findings findings = findingsOfPack(c.text);
        const std::string json = findingsDocument(OutputFormat::json, findings);
        EXPECT_NE(json.find("{\"pack\": 0, \"label\": \"" + c.json + "\", \"games\": 1,"),
                  std::string::npos)
            << "from " << quarnel::quoted(c.text) << "\n" << json;
        const std::string csv = findingsDocument(OutputFormat::csv, findings);
        EXPECT_NE(csv.find("\r\n0," + c.csv + ",front,1,0,"), std::string::npos)
            << "from " << quarnel::quoted(c.text) << "\n" << csv;
    }
}

}  // namespace
}  // namespace quarnel
