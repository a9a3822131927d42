#include "ReportFindings.h"

#include <cstdio>
#include <string_view>

#include "gamedb/TextValues.h"
#include "report/FindingsWriters.h"
#include "scan/StartFilter.h"

namespace quarnel {

const char* const findingsHelp =
    "\n"
    "Findings (see the README for the JSON fields and the CSV columns):\n"
    "  --format F       text (default), json or csv: json and csv write one\n"
    "                   document to standard output in place of the report\n"
    "  --digest         after the summary, the dead sensors, then the weak ones,\n"
    "                   worst first (text format only)\n"
    "  --check          exit 3 when the run completed and a sensor is dead, 4\n"
    "                   when none is dead but one is weak\n"
    "  --dead-after N   silent games in a row, above the threshold, that make\n"
    "                   a sensor dead, 1 to 999999 (default 5, or [Findings]\n"
    "                   DeadAfter of the settings file)\n"
    "  --weak-below P   a sensor is weak when its share of its pack's hits is\n"
    "                   below P percent of the same zone's median over the\n"
    "                   packs, beyond chance; 1 to 99 (default 50, or\n"
    "                   [Findings] WeakBelow of the settings file)\n"
    "  --since DATE     only games that start at or after DATE: YYYY-MM-DD or\n"
    "                   YYYY-MM-DDTHH:MM[:SS]; games without a start time are\n"
    "                   left out\n"
    "  --days N         the same from midnight N days ago, local time (0 to 36500);\n"
    "                   not with --since\n";

namespace {

constexpr int maxDays = 36500;

bool readCount(const std::string& text, std::int32_t low, std::int32_t high, std::int32_t& value)
{
    return gamedb::readInteger(text, value) == gamedb::IntegerText::valid && value >= low &&
           value <= high;
}

std::string dateText(const gamedb::DateTime& value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", value.year, value.month, value.day);
    return text;
}

}  // namespace

int takeFindingsOption(FindingsOptions& options, int argc, char** argv, int i,
                       std::string& problem)
{
    std::string option = argv[i];
    std::string value;
    bool inline_ = false;
    if (const auto equals = option.find('='); equals != std::string::npos) {
        value = option.substr(equals + 1);
        option.resize(equals);
        inline_ = true;
    }
    const auto fail = [&](std::string why) {
        problem = std::move(why);
        return -1;
    };

    if (option == "--digest" || option == "--check") {
        if (inline_)
            return fail("option " + option + " takes no value");
        (option == "--digest" ? options.digest : options.check) = true;
    } else if (option == "--format" || option == "--dead-after" || option == "--weak-below" ||
               option == "--since" || option == "--days") {
        // Either sets the start: both given would leave one of them unheard.
        if ((option == "--since" && options.since && options.daysGiven) ||
            (option == "--days" && options.since && !options.daysGiven))
            return fail("--since and --days cannot go together: give one of them");
        if (!inline_) {
            if (i + 1 == argc)
                return fail("option " + option + " needs a value");
            value = argv[i + 1];
        }
        if (option == "--format") {
            if (value == "text")
                options.format = OutputFormat::text;
            else if (value == "json")
                options.format = OutputFormat::json;
            else if (value == "csv")
                options.format = OutputFormat::csv;
            else
                return fail("the format must be text, json or csv");
        } else if (option == "--dead-after") {
            std::int32_t games = 0;
            if (!readCount(value, 1, maxDeadAfter, games))
                return fail("--dead-after must be a whole number of games from 1 to 999999");
            options.deadAfter = games;
        } else if (option == "--weak-below") {
            std::int32_t percent = 0;
            if (!readCount(value, 1, maxWeakBelow, percent))
                return fail("--weak-below must be a whole number of percent from 1 to 99");
            options.weakBelow = percent;
        } else if (option == "--since") {
            options.since = parseSince(value);
            if (!options.since)
                return fail("--since must be a date YYYY-MM-DD or a date and time "
                            "YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS");
            options.sinceText = value;
            options.daysGiven = false;
        } else {
            std::int32_t days = 0;
            if (!readCount(value, 0, maxDays, days))
                return fail("--days must be a whole number from 0 to 36500");
            options.since = midnightDaysAgo(days);
            options.sinceText = dateText(*options.since);
            options.daysGiven = true;
        }
    } else {
        return 0;
    }
    return inline_ || option == "--digest" || option == "--check" ? 1 : 2;
}

bool findingsOptionsAgree(const FindingsOptions& options, std::string& problem)
{
    if (options.digest && options.format != OutputFormat::text) {
        problem = "--digest goes with the text format only";
        return false;
    }
    return true;
}

// Everything goes on to the console but the report lines.
class ReportFindings::QuietView final : public RunView {
public:
    explicit QuietView(RunView& console) : console_(console) {}
    void appendLine(std::string_view) override {}
    std::string hostText() override { return console_.hostText(); }
    std::string protocolText() override { return console_.protocolText(); }
    std::int32_t threshold() override { return console_.threshold(); }
    bool stopRequested() override { return console_.stopRequested(); }
    void clearStopRequest() override { console_.clearStopRequest(); }
    void processPendingEvents() override { console_.processPendingEvents(); }
    void packStarted(int loopIndex) override { console_.packStarted(loopIndex); }
    void setBusy(bool busy) override { console_.setBusy(busy); }

private:
    RunView& console_;
};

namespace {

// Only JSON lists the no-hit games; each pack's are put aside as it ends.
NoHitGames keptNoHitGames(OutputFormat format)
{
    return format == OutputFormat::json ? NoHitGames::untilPackEnded : NoHitGames::dropped;
}

}  // namespace

ReportFindings::ReportFindings(const FindingsOptions& options, std::string host,
                               std::string protocol, std::int32_t threshold)
    : options_(options), findings_(keptNoHitGames(options.format))
{
    RunDescription& facts = findings_.run;
    facts.eventLog = RunDriver::usesEventLog(protocol);
    facts.protocol = std::move(protocol);
    facts.host = std::move(host);
    facts.threshold = threshold;
    facts.deadAfter = options.deadAfter.value_or(defaultDeadAfter);
    facts.weakBelow = options.weakBelow.value_or(defaultWeakBelow);
    facts.since = options.sinceText;
    findings_.setPackEnded([this](const PackFindings& pack) {
        if (document_)
            document_->packEnded(pack);
    });
}

ReportFindings::~ReportFindings() = default;

void ReportFindings::setDeadAfter(std::int32_t fromSettings)
{
    findings_.run.deadAfter = options_.deadAfter.value_or(fromSettings);
}

void ReportFindings::setWeakBelow(std::int32_t fromSettings)
{
    findings_.run.weakBelow = options_.weakBelow.value_or(fromSettings);
}

void ReportFindings::setDocumentOutput(LineSink& out)
{
    if (options_.format != OutputFormat::text)
        document_ = std::make_unique<DocumentWriter>(options_.format, out);
}

bool ReportFindings::wanted() const
{
    return options_.format != OutputFormat::text || options_.digest || options_.check;
}

RunView& ReportFindings::view(RunView& console)
{
    if (options_.format == OutputFormat::text)
        return console;
    quietView_ = std::make_unique<QuietView>(console);
    return *quietView_;
}

RunOptions ReportFindings::options()
{
    return {wanted() ? &findings_ : nullptr, options_.since};
}

void ReportFindings::runEnded(bool stopped)
{
    findings_.run.complete = !stopped;
}

void ReportFindings::runFailed(const std::string& message)
{
    findings_.run.complete = false;
    findings_.run.error = message;
}

void ReportFindings::appendDigest(const UserLocale& locale, LineSink& out) const
{
    if (options_.digest)
        quarnel::appendDigest(findings_, locale, out);
}

void ReportFindings::finishDocument()
{
    if (document_)
        document_->finish(findings_);
}

int ReportFindings::exitStatus(int usual) const
{
    if (!options_.check || usual != exitSuccess || !findings_.run.complete)
        return usual;
    int status = exitSuccess;
    for (const PackFindings& pack : findings_.packs()) {
        for (const SensorFindings& sensor : pack.sensors) {
            if (findings_.isDead(sensor))
                return exitDeadSensor;
            if (sensor.weak)
                status = exitWeakSensor;
        }
    }
    return status;
}

}  // namespace quarnel
