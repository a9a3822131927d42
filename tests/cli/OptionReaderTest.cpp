// The one reader of quarnel-report's command line: how an option's value is
// written, where the options end and what is refused; then the few rules of
// the command's own options that depend on the order of the arguments.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/OptionReader.h"
#include "cli/ReportOptions.h"

namespace quarnel {
namespace {

struct ReaderCase {
    std::vector<const char*> arguments;
    // Each option read as "name=value" or "name", blank-separated; or the
    // refusal's message.
    std::string read;
};

// Reads `arguments` with "--x" and "--y" taking a value and "--flag" none.
std::string readAll(const std::vector<const char*>& arguments)
{
    std::vector<const char*> argv{"quarnel-report"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    OptionReader reader(static_cast<int>(argv.size()), argv.data());
    std::string read;
    try {
        while (const auto name = reader.next()) {
            read += read.empty() ? "" : " ";
            if (name == "--x" || name == "--y") {
                read += *name + "=" + reader.value();
            } else if (name == "--flag") {
                reader.noValue();
                read += *name;
            } else {
                throw reader.unknown();
            }
        }
    } catch (const BadOptions& error) {
        return error.what();
    }
    return read;
}

TEST(OptionReader, ReadsEachWayOfWritingAnOption)
{
    const ReaderCase cases[] = {
        {{}, ""},
        {{"--x=v"}, "--x=v"},
        {{"--x", "v"}, "--x=v"},
        {{"--x="}, "--x="},
        {{"--x", ""}, "--x="},
        {{"--x=a=b"}, "--x=a=b"},
        // The next argument is the value, whatever it looks like.
        {{"--x", "--flag", "--y", "--"}, "--x=--flag --y=--"},
        {{"--flag", "--x=1", "--flag"}, "--flag --x=1 --flag"},
        {{"--x"}, "option --x needs a value"},
        {{"--flag", "--y"}, "option --y needs a value"},
        {{"--flag="}, "option --flag takes no value"},
        {{"--flag=yes"}, "option --flag takes no value"},
        // "--" ends the options; the command takes no operands after it.
        {{"--"}, ""},
        {{"--flag", "--"}, "--flag"},
        {{"--", "--flag"}, "unknown argument '--flag'"},
        {{"--x=1", "--", "a", "b"}, "unknown argument 'a'"},
        // Unknown: by its name when written with '=', else as written.
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"--=1"}, "unknown option '--'"},
        {{"plain"}, "unknown argument 'plain'"},
        {{"-x=1"}, "unknown argument '-x=1'"},
        {{"--flag", "---"}, "unknown argument '---'"},
        {{"--bo\ngus=1"}, "unknown option '--bo\\ngus'"},
    };
    for (const ReaderCase& c : cases) {
        std::string arguments;
        for (const char* argument : c.arguments)
            arguments += std::string(" '") + argument + "'";
        EXPECT_EQ(readAll(c.arguments), c.read) << "arguments:" << arguments;
    }
}

// The command's options where the order of the arguments decides.
struct CommandCase {
    std::vector<const char*> arguments;
    // The refusal, or "" when the command line is taken.
    std::string refusal;
    ReportOptions::Request request = ReportOptions::Request::run;
};

TEST(ReportOptions, TheOrderOfTheArgumentsDecides)
{
    using Request = ReportOptions::Request;
    const CommandCase cases[] = {
        {{"--help", "--bogus"}, "", Request::help},
        {{"--threshold", "0", "-h"}, "the threshold must be a whole number from 1 to 999999"},
        {{"--bogus", "--help"}, "unknown argument '--bogus'"},
        {{"--help=1"}, "unknown option '--help'"},
        {{"--version", "--help"}, "", Request::version},
        {{"--protocol", "--help"}, "unknown protocol '--help': the protocols are mysql, "},
        {{"--", "--help"}, "unknown argument '--help'"},
        // The clash is said before the value that is missing.
        {{"--since", "2026-01-01", "--days"},
         "--since and --days cannot go together: give one of them"},
        {{"--days", "3", "--since"}, "--since and --days cannot go together: give one of them"},
        {{"--days", "3", "--days", "4", "--since=2026-01-01"},
         "--since and --days cannot go together: give one of them"},
        {{"--since", "2026-01-01", "--since", "2026-02-01"}, ""},
        // --digest and the format agree once all are read.
        {{"--digest", "--format", "csv"}, "--digest goes with the text format only"},
        {{"--digest", "--format", "csv", "--format=text"}, ""},
        {{"--format=json", "--digest", "--help"}, "", Request::help},
    };
    for (const CommandCase& c : cases) {
        std::vector<const char*> argv{"quarnel-report"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string arguments;
        for (const char* argument : c.arguments)
            arguments += std::string(" ") + argument;
        try {
            const ReportOptions options =
                readReportOptions(static_cast<int>(argv.size()), argv.data());
            EXPECT_EQ(c.refusal, "") << "taken:" << arguments;
            EXPECT_EQ(options.request, c.request) << arguments;
        } catch (const BadOptions& error) {
            EXPECT_FALSE(c.refusal.empty()) << "refused:" << arguments << ": " << error.what();
            EXPECT_TRUE(std::string_view(error.what()).starts_with(c.refusal))
                << arguments << "\n  expected: " << c.refusal << "…\n  actual:   " << error.what();
        }
    }
}

TEST(ReportOptions, ValuesReachTheirFields)
{
    const char* argv[] = {"quarnel-report", "--protocol=firebird-2.0", "--host", "db/3051",
                          "--threshold=999999", "--settings=", "--format", "csv", "--check",
                          "--dead-after", "1", "--weak-below=99", "--since", "2026-03-04T05:06"};
    const ReportOptions options = readReportOptions(std::size(argv), argv);
    EXPECT_EQ(options.protocol, "firebird-2.0");
    EXPECT_EQ(options.host, "db/3051");
    EXPECT_EQ(options.threshold, 999999);
    EXPECT_EQ(options.settingsFile, "");  // the default file, as without --settings
    EXPECT_EQ(options.findings.format, OutputFormat::csv);
    EXPECT_TRUE(options.findings.check);
    EXPECT_FALSE(options.findings.digest);
    EXPECT_EQ(options.findings.deadAfter, 1);
    EXPECT_EQ(options.findings.weakBelow, 99);
    EXPECT_EQ(options.findings.sinceText, "2026-03-04T05:06");
    EXPECT_FALSE(options.findings.daysGiven);
}

}  // namespace
}  // namespace quarnel
