/*
 * Holds the findings of one run and draws from them what the options ask for: a document, a
 * digest, a plugin line or an exit status. The settings' numbers, the document's output and the
 * view are set before the run, and options() then gives the run a pointer to findings_ to fill.
 * runEnded() or runFailed() records how it ended, and what is written or returned afterwards reads
 * that record.
 */
#include "ReportFindings.h"

#include <ctime>

#include "PluginStatus.h"
#include "report/FindingsDigest.h"

#include <string_view>

#include "report/FindingsWriters.h"
#include "report/SensorStates.h"
#include "run/RunDriver.h"

namespace quarnel {

// Everything goes on to the console but the report lines.
class ReportFindings::QuietView final : public ForwardingView {
public:
    using ForwardingView::ForwardingView;
    void appendLine(std::string_view) override {}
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
    // The defaults given here hold only until setDeadAfter() and setWeakBelow() bring the
    // settings' numbers.
    findings_.run = RunDriver::describeRun(std::move(protocol), std::move(host), threshold,
                                           options.deadAfter.value_or(defaultDeadAfter),
                                           options.weakBelow.value_or(defaultWeakBelow));
    findings_.run.since = options.sinceText;
    if (options.since)
        findings_.run.firstDay = calendarDay(*options.since);
    // Captures this, which holds because the class cannot be copied. document_ is looked up at
    // each call, as it is set later and stays null for text.
    findings_.setPackEnded([this](const PackFindings& pack) {
        if (document_)
            document_->packEnded(pack);
    });
}

// Defined here, where QuietView is complete: the unique_ptr to it could not be destroyed from the
// header alone.
ReportFindings::~ReportFindings() = default;

void ReportFindings::setDeadAfter(std::int32_t fromSettings)
{
    // With 30 on the command line and 50 in the settings, 30 stays.
    findings_.run.deadAfter = options_.deadAfter.value_or(fromSettings);
}

void ReportFindings::setWeakBelow(std::int32_t fromSettings)
{
    findings_.run.weakBelow = options_.weakBelow.value_or(fromSettings);
}

void ReportFindings::setDocumentOutput(LineSink& out)
{
    if (writesDocument())
        document_ = std::make_unique<DocumentWriter>(options_.format, out);
}

bool ReportFindings::wanted() const
{
    return writesDocument() || options_.digest || options_.check ||
           options_.quiet || options_.plugin;
}

bool ReportFindings::printsReport() const
{
    return options_.format == OutputFormat::text && !options_.quiet && !options_.plugin;
}

RunView& ReportFindings::view(RunView& console)
{
    if (printsReport())
        return console;
    // Kept in a member so that the returned reference stays valid; a second call would destroy the
    // view that the first one gave.
    quietView_ = std::make_unique<QuietView>(console);
    return *quietView_;
}

RunOptions ReportFindings::options()
{
    return {wanted() ? &findings_ : nullptr, options_.since, wanted()};
}

void ReportFindings::runEnded(const RunOutcome& outcome, const std::string& failure)
{
    findings_.run.complete = outcome.complete();
    if (!failure.empty())
        findings_.run.error = failure;
    if (outcome.newestGame)
        findings_.run.newestGame = GameMark{outcome.newestGame->game, outcome.newestGame->start};
    findings_.run.endSeconds = std::time(nullptr);
}

void ReportFindings::runFailed(const std::string& message)
{
    findings_.run.complete = false;
    findings_.run.error = message;
    findings_.run.endSeconds = std::time(nullptr);
}

void ReportFindings::appendDigest(const UserLocale& locale, LineSink& out) const
{
    if (options_.digest)
        quarnel::appendDigest(findings_, locale, out);
    else if (options_.quiet && findings_.run.complete)
        appendDigestProblems(findings_, locale, out);
}

std::optional<int> ReportFindings::appendPluginLine(const std::string& failure, LineSink& out) const
{
    if (!options_.plugin)
        return std::nullopt;
    const PluginResult result = pluginResult(findings_, failure);
    out.appendLine(result.line);
    return result.status;
}

void ReportFindings::finishDocument()
{
    if (document_)
        document_->finish(findings_);
}

int ReportFindings::exitStatus(int usual) const
{
    // Findings only ever replace a success: any other usual status goes through as it is, and so
    // does that of an incomplete run.
    if (!(options_.check || options_.quiet) || usual != exitSuccess || !findings_.run.complete)
        return usual;
    if (findings_.gamesRead() == 0)
        return exitNothingRead;
    const SensorCounts counts = countSensorStates(findings_);
    // Dead goes before weak: 1 dead and 4 weak sensors give exitDeadSensor.
    return counts.dead > 0 ? exitDeadSensor : counts.weak > 0 ? exitWeakSensor : exitSuccess;
}

}  // namespace quarnel
