/*
 * Turns the command line into a ReportOptions, or throws BadOptions with the reason, and builds
 * the --help text from the same ranges that the checks use. readReportOptions() walks the
 * arguments once, offers each name to readFindingsOption() first and tests the remaining names
 * itself. Values are checked as they are read, but options that exclude each other mostly after
 * the last one; only --since with --days is refused on the spot. asksForPlugin() works on the bare
 * arguments, so it can answer even when the reading has thrown.
 */
#include "ReportOptions.h"

#include <cstdio>
#include <string_view>

#include "ExitStatus.h"
#include "PluginStatus.h"
#include "base/MessageText.h"
#include "gamedb/Protocols.h"
#include "gamedb/TextValues.h"
#include "scan/StartFilter.h"

namespace quarnel {

namespace {

// The usage lines that open --help.
constexpr const char* usageText =
    "Usage: quarnel-report [--protocol P] [--host H] [--threshold N]\n"
    "                      [--settings FILE] [--format F] [--digest] [--check]\n"
    "                      [--quiet | --plugin] [--output FILE]\n"
    "                      [--dead-after N] [--weak-below P]\n"
    "                      [--since DATE | --days N]\n"
    "       quarnel-report --test-connection [--protocol P] [--host H]\n"
    "                      [--settings FILE]\n"
    "       quarnel-report -h | --help | --version\n";

// The --protocol entry of --help, wrapped under its description's column.
std::string protocolHelp()
{
    // Wrapped at run time because the list of protocols comes from gamedb and its length is not
    // known here. It stays a named variable, since the words below are views into it.
    const std::string text =
        "database protocol (default mysql, or [Report] Protocol of the settings file): " +
        gamedb::protocolList() + " (mysqld-* and firebirdd-* are embedded engines)";
    constexpr std::size_t width = 79;
    // As wide as the entry's first column, "  --protocol P     ", which is 19 characters. The test
    // for a line's first word compares with this length, so the two must change together.
    const std::string indent(19, ' ');
    std::string out = "  --protocol P     ";
    std::size_t lineStart = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view word(text.data() + start, end - start);
        // True while the line holds nothing but its first 19 columns; such a word gets neither a
        // space nor a line break before it, however long it is.
        const bool first = out.size() - lineStart == indent.size();
        // The 1 is the space before the word. On a line of 70 columns a word of 8 still fits, as
        // 70 + 1 + 8 is 79; a word of 9 would make 80 and goes to the next line.
        if (!first && out.size() - lineStart + 1 + word.size() > width) {
            out += '\n';
            lineStart = out.size();
            out += indent;
        } else if (!first) {
            out += ' ';
        }
        out += word;
        // Steps over the space. After the last word, end is text.size(), so start lands one past
        // it and the loop ends.
        start = end + 1;
    }
    return out + '\n';
}

// An exit status as --help writes it.
std::string status(ExitStatus value)
{
    return std::to_string(value);
}

}  // namespace

// One statement per line of output, so that the layout shows.
std::string helpText()
{
    std::string help = usageText;
    help += "Lists every game in which a pack was hit more often than the threshold\n";
    help += "yet one of its tested zones registered nothing, then the hits of every\n";
    help += "pack per zone. It only reads the database.\n";
    help += "\n";
    help += protocolHelp();
    help += "  --host H         database machine (default localhost, or [Report] Host of\n";
    help += "                   the settings file): a host name, an IPv4 address or an\n";
    help += "                   IPv6 address in brackets, optionally followed by /port\n";
    help += "                   (db.arena.lan/3307); for mysql* also the path of the\n";
    help += "                   server's socket; the embedded engines ignore it\n";
    // Ranges, defaults and statuses are put in from their constants, so the text follows when one
    // changes. The line breaks are fixed by hand: a longer number makes its line longer, and the
    // break may then have to move.
    help += "  --threshold N    hits a pack must exceed in a game, " + thresholdRange.text() +
            " (default " + std::to_string(defaultThreshold) + ",\n";
    help += "                   or [Report] Threshold of the settings file)\n";
    help += "  --settings FILE  settings file (default ~/.config/Quarnel/Quarnel.conf,\n";
    help += "                   under XDG_CONFIG_HOME when it is set)\n";
    help += "  --test-connection  connect, print the newest game in the database and\n";
    help += "                   exit, reading nothing else: the settings' test\n";
    help += "  -h, --help       this text\n";
    help += "  --version        the version\n";
    help += "\n";
    help += "Findings (the JSON fields and the CSV columns: man quarnel-report):\n";
    help += "  --format F       text (default), json, csv or prometheus: the others\n";
    help += "                   write one document to standard output in place of the\n";
    help += "                   report (prometheus: node_exporter's textfile format)\n";
    help += "  --digest         after the summary, the period read, the dead sensors,\n";
    help += "                   then the weak ones, worst first, and the silent ones\n";
    help += "                   (text format only)\n";
    help += "  --check          exit " + status(exitDeadSensor) +
            " when the run completed and a sensor is dead, " + status(exitWeakSensor) + "\n";
    help += "                   when none is dead but one is weak, " + status(exitNothingRead) +
            " when it read no\n";
    help += "                   game: nothing to judge\n";
    help += "  --quiet          no report: nothing when all is well, else the digest's\n";
    help += "                   dead and weak sensors or the newest game; exits as\n";
    help += "                   --check (text format only)\n";
    // These four come from PluginStatus, not ExitStatus: 0, 1, 2 and 3, the statuses that
    // appendPluginLine() returns.
    help += "  --plugin         no report: one monitoring plugin line, exit " +
            std::to_string(pluginOk) + " OK, " + std::to_string(pluginWarning) + "\n";
    help += "                   WARNING (weak), " + std::to_string(pluginCritical) +
            " CRITICAL (dead), " + std::to_string(pluginUnknown) +
            " UNKNOWN (no game read,\n";
    help += "                   the run failed, bad options)\n";
    help += "  --output FILE    write to FILE in place of standard output: to\n";
    help += "                   FILE.tmp-XXXXXX beside it, renamed over FILE once\n";
    help += "                   whole; FILE stays as it was when writing fails\n";
    help += "  --dead-after N   a sensor is dead when it has had no hit in at least N\n";
    help += "                   games with hits on its pack, longer than chance\n";
    help += "                   allows; " + deadAfterRange.text() +
            " (default " + std::to_string(defaultDeadAfter) + ", or [Findings] DeadAfter\n";
    help += "                   of the settings file)\n";
    help += "  --weak-below P   a sensor is weak when its share of its pack's hits is\n";
    help += "                   below P percent of the same zone's median over the\n";
    help += "                   packs, or of its own share before some day, beyond\n";
    help += "                   chance; " + weakBelowRange.text() + " (default " +
            std::to_string(defaultWeakBelow) + ", or [Findings] WeakBelow of\n";
    help += "                   the settings file)\n";
    help += "  --since DATE     only games that start at or after DATE: YYYY-MM-DD or\n";
    help += "                   YYYY-MM-DDTHH:MM[:SS]; games without a start time are\n";
    help += "                   left out\n";
    // Reads "0 to 36500" from daysRange, the range that readFindingsOption() holds the value to.
    help += "  --days N         the same from midnight N days ago, local time (" +
            daysRange.text() + ");\n";
    help += "                   not with --since\n";
    help += "\n";
    help += "The report goes to standard output. Ctrl-C stops the run at the end of the\n";
    help += "game being read; the summary of what was read still follows, and the exit\n";
    help += "status is " + status(exitInterrupted) +
            ". A second Ctrl-C, SIGTERM or SIGHUP ends the run at once,\n";
    help += "still with whole lines and the summary of what was read (exit " +
            status(exitInterrupted) + ", " + status(exitTerminated) + " or\n";
    help += status(exitHangUp) + "); while connecting nothing has been read, and it ends at once.\n";
    help += "\n";
    // Only the numbers follow ExitStatus here; a new status needs a sentence of its own, and a
    // changed meaning has to be reworded by hand.
    help += "Exit status: " + status(exitSuccess) + " the whole report was written, " +
            status(exitFailure) + " the run failed or the report\n";
    help += "could not be written (the reason is the last line on standard error),\n";
    help += status(exitBadUsage) +
            " bad options, or a settings file that cannot be read or is malformed\n";
    help += "(nothing was run), " + status(exitDeadSensor) +
            " under --check: the run completed and a sensor is dead,\n";
    help += status(exitWeakSensor) + " under --check: none is dead but one is weak (" +
            status(exitSuccess) + ": none is either), " + status(exitNothingRead) + "\n";
    help += "under --check: the run completed and read no game, " + status(exitHangUp) + "\n";
    help += "ended by SIGHUP, " + status(exitInterrupted) + " stopped by Ctrl-C, " +
            status(exitTerminated) + " ended by SIGTERM.\n";
    return help;
}

namespace {

// `text` as a whole number within `range`, or nothing.
std::optional<std::int32_t> readCount(const std::string& text, Range range)
{
    // The value is compared with the range only once the text has proved a valid integer. Both
    // ends belong to the range: with daysRange "0" and "36500" are taken and "36501" gives
    // nothing, while deadAfterRange, which starts at 1, refuses "0".
    std::int32_t value = 0;
    if (gamedb::readInteger(text, value) != gamedb::IntegerText::valid || value < range.low ||
        value > range.high)
        return std::nullopt;
    return value;
}

std::string dateText(const DateTime& value)
{
    // A date with a year of four digits takes 10 characters and the closing null; snprintf cuts
    // off whatever would not fit in the 16.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", value.year, value.month, value.day);
    return text;
}

// The names are matched exactly, so "JSON" is refused. A new format needs its line here, its name
// in the message below and in --help.
OutputFormat readFormat(const std::string& text)
{
    if (text == "text")
        return OutputFormat::text;
    if (text == "json")
        return OutputFormat::json;
    if (text == "csv")
        return OutputFormat::csv;
    if (text == "prometheus")
        return OutputFormat::prometheus;
    throw BadOptions("the format must be text, json, csv or prometheus");
}

// Takes the findings option `name`; false when it is not one of them.
bool readFindingsOption(const std::string& name, OptionReader& reader, FindingsOptions& options)
{
    if (name == "--digest" || name == "--check" || name == "--quiet" || name == "--plugin") {
        // The chain of conditions below picks one of the four members, and the assignment at its
        // end sets it. Its last arm stands for --plugin without a test, so a further name in the
        // condition above needs its own arm, or it would switch plugin on.
        reader.noValue();
        (name == "--digest"  ? options.digest
         : name == "--check" ? options.check
         : name == "--quiet" ? options.quiet
                             : options.plugin) = true;
        return true;
    }
    // Leaves before any value is taken from the reader, so that readReportOptions() can go on to
    // test the same name and read its value.
    if (name != "--format" && name != "--dead-after" && name != "--weak-below" &&
        name != "--since" && name != "--days")
        return false;
    // Either sets the start: both given would leave one of them unheard.
    // Said before a missing value: the clash is what the user must mend.
    if ((name == "--since" && options.since && options.daysGiven) ||
        (name == "--days" && options.since && !options.daysGiven))
        throw BadOptions("--since and --days cannot go together: give one of them");
    // Reached by a repeated option too, as that is no clash: the last value wins, so "--days 7
    // --days 3" reads 3 days. daysGiven tells which of the two options set the start, since both
    // fill options.since.
    const std::string value = reader.value();
    if (name == "--format") {
        options.format = readFormat(value);
    } else if (name == "--dead-after") {
        // An empty result is stored before it is tested, which does no harm: the throw leaves
        // readReportOptions(), and its half-filled options go with it.
        options.deadAfter = readCount(value, deadAfterRange);
        if (!options.deadAfter)
            throw BadOptions("--dead-after must be a whole number of games from " +
                             deadAfterRange.text());
    } else if (name == "--weak-below") {
        options.weakBelow = readCount(value, weakBelowRange);
        if (!options.weakBelow)
            throw BadOptions("--weak-below must be a whole number of percent from " +
                             weakBelowRange.text());
    } else if (name == "--since") {
        options.since = parseSince(value);
        if (!options.since)
            throw BadOptions("--since must be a date YYYY-MM-DD or a date and time "
                             "YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS");
        // Kept as typed, so a time of day given with the date stays in the text.
        options.sinceText = value;
        options.daysGiven = false;
    } else {
        // 0 is a valid number of days and stands for the midnight that began today.
        const std::optional<std::int32_t> days = readCount(value, daysRange);
        if (!days)
            throw BadOptions("--days must be a whole number from " + daysRange.text());
        options.since = midnightDaysAgo(*days);
        // The date alone is enough, because the start that --days gives is a midnight.
        options.sinceText = dateText(*options.since);
        options.daysGiven = true;
    }
    return true;
}

}  // namespace

// Works in two steps: the loop reads and checks each option by itself, then the tests after it
// compare options with one another. An exception from either step leaves the caller with no
// options at all.
ReportOptions readReportOptions(int argc, const char* const* argv)
{
    using Request = ReportOptions::Request;
    ReportOptions options;
    OptionReader reader(argc, argv);
    // The last option given that only a run reads, for --test-connection's
    // refusal.
    std::string runOptionGiven;
    while (const std::optional<std::string> name = reader.next()) {
        // "--help=x" is no --help: it falls to the unknown options below.
        if (!reader.hasInlineValue() && (name == "--help" || name == "-h" || name == "--version")) {
            // Returns before the tests that follow the loop, so "--quiet --plugin --help" still
            // prints the help. An error in front of it comes first, though: with "--threshold x
            // --help" the threshold is refused.
            options.request = name == "--version" ? Request::version : Request::help;
            return options;
        }
        // Every findings option counts as one of a run, even "--format text", which changes
        // nothing.
        if (readFindingsOption(*name, reader, options.findings)) {
            runOptionGiven = *name;
            continue;
        }
        if (name == "--protocol") {
            // Looked up before it is stored, and moved only after the test, as the message still
            // quotes it.
            std::string protocol = reader.value();
            if (!gamedb::findProtocol(protocol))
                throw BadOptions("unknown protocol " + quarnel::quoted(protocol) +
                                 ": the protocols are " + gamedb::protocolList() + ".");
            options.protocol = std::move(protocol);
        } else if (name == "--host") {
            // Taken as it stands; no form of host name or address is checked here.
            options.host = reader.value();
        } else if (name == "--threshold") {
            options.threshold = readCount(reader.value(), thresholdRange);
            if (!options.threshold)
                throw BadOptions("the threshold must be a whole number from " +
                                 thresholdRange.text());
            runOptionGiven = *name;
        } else if (name == "--test-connection") {
            reader.noValue();
            // The loop goes on, as --host, --protocol and --settings may follow. A later --help or
            // --version still replaces this request.
            options.request = Request::testConnection;
        } else if (name == "--settings") {
            options.settingsFile = reader.value();
        } else if (name == "--output") {
            options.output = reader.value();
            if (options.output->empty())
                throw BadOptions("--output needs a file name");
        } else {
            throw reader.unknown();
        }
    }
    // Checked once all are read: a later option may undo an earlier clash.
    const FindingsOptions& findings = options.findings;
    // The order of these tests decides which clash is named when there are several: "--digest
    // --quiet --plugin" is refused for the last two. "--digest --format json --format text"
    // passes, since only the final format counts.
    if (findings.quiet && findings.plugin)
        throw BadOptions("--quiet and --plugin cannot go together: give one of them");
    // --check is not in this list: it changes only the exit status and prints nothing, so it goes
    // with any document.
    for (const auto& [given, name] : {std::pair{findings.digest, "--digest"},
                                      {findings.quiet, "--quiet"},
                                      {findings.plugin, "--plugin"}})
        if (given && findings.format != OutputFormat::text)
            throw BadOptions(std::string(name) + " goes with the text format only");
    // At most one of quiet and plugin is set by now, so when it is not --quiet it must be
    // --plugin.
    if (findings.digest && (findings.quiet || findings.plugin))
        throw BadOptions(std::string(findings.quiet ? "--quiet" : "--plugin") +
                         " prints no report: not with --digest");
    // Names only the last such option: "--digest --threshold 5 --test-connection" complains of
    // --threshold.
    if (options.request == Request::testConnection && !runOptionGiven.empty())
        throw BadOptions("--test-connection reads no pack: " + runOptionGiven +
                         " is for a run; leave it out");
    return options;
}

// Compares whole arguments and knows nothing of options and their values: "--plugin=x" does not
// count, while a "--plugin" in the place of another option's value does. The search starts at 1,
// past the program's name.
bool asksForPlugin(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--plugin")
            return true;
    return false;
}

}  // namespace quarnel
