// quarnel-report's command line: every option it takes, the findings ones
// included, read with OptionReader and checked, and the usage and --help
// text that describe them. The ranges below are the ones --help, the
// messages and the manual page state.
//
// Not the settings file (run/Settings.h): what the command line leaves out
// comes from there, and main() merges the two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OptionReader.h"
#include "base/DateTime.h"
#include "report/Findings.h"
#include "report/FindingsWriters.h"
#include "run/Settings.h"

namespace quarnel {

// The whole numbers an option takes, `low` to `high`.
struct Range {
    std::int32_t low;
    std::int32_t high;
    // "<low> to <high>", as --help, the messages and the manual page say it.
    std::string text() const { return std::to_string(low) + " to " + std::to_string(high); }
};

inline constexpr Range thresholdRange{minThreshold, maxThreshold};
inline constexpr Range deadAfterRange{1, maxDeadAfter};
inline constexpr Range weakBelowRange{1, maxWeakBelow};
inline constexpr Range daysRange{0, 36500};

// The options that ask for findings: --format, --digest, --check, --quiet,
// --plugin, --dead-after, --weak-below, --since and --days (see
// ReportFindings).
struct FindingsOptions {
    OutputFormat format = OutputFormat::text;
    bool digest = false;
    bool check = false;
    // No report: nothing when all is well, else the digest's problems;
    // exits as --check.
    bool quiet = false;
    // No report: one monitoring plugin line and its status (PluginStatus.h).
    bool plugin = false;
    std::optional<std::int32_t> deadAfter;
    std::optional<std::int32_t> weakBelow;
    std::optional<DateTime> since;
    // --since as given, or the date that --days stands for.
    std::optional<std::string> sinceText;
    bool daysGiven = false;
};

// What the command line gave.
struct ReportOptions {
    // --help and --version answer at once; later arguments are not read.
    // --test-connection connects and reads the newest game instead of a run.
    enum class Request { run, help, version, testConnection };
    Request request = Request::run;
    std::optional<std::string> protocol;
    std::optional<std::string> host;
    std::optional<std::int32_t> threshold;
    // Empty for the default settings file.
    std::string settingsFile;
    // --output: the file that takes standard output's place, replaced whole.
    std::optional<std::string> output;
    FindingsOptions findings;
};

// Reads argv[1] to argv[argc - 1]. Throws BadOptions, with the reason, for
// a command line the command cannot take: an unknown option, a missing or
// bad value, --since with --days, --digest with a document format, --quiet
// or --plugin with a document format or each other, --test-connection with
// an option of a run.
ReportOptions readReportOptions(int argc, const char* const* argv);

// Whether the command line asks for --plugin, read or not: a refusal of
// it must still be a plugin's.
bool asksForPlugin(int argc, const char* const* argv);

// The whole --help text.
std::string helpText();

}  // namespace quarnel
