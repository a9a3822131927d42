#include "ReportFindings.h"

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
    findings_.run = RunDriver::describeRun(std::move(protocol), std::move(host), threshold,
                                           options.deadAfter.value_or(defaultDeadAfter),
                                           options.weakBelow.value_or(defaultWeakBelow));
    findings_.run.since = options.sinceText;
    if (options.since)
        findings_.run.firstDay = calendarDay(*options.since);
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
    if (writesDocument())
        document_ = std::make_unique<DocumentWriter>(options_.format, out);
}

bool ReportFindings::wanted() const
{
    return writesDocument() || options_.digest || options_.check;
}

RunView& ReportFindings::view(RunView& console)
{
    if (!writesDocument())
        return console;
    quietView_ = std::make_unique<QuietView>(console);
    return *quietView_;
}

RunOptions ReportFindings::options()
{
    return {wanted() ? &findings_ : nullptr, options_.since};
}

void ReportFindings::runEnded(const RunOutcome& outcome, const std::string& failure)
{
    findings_.run.complete = outcome.complete();
    if (!failure.empty())
        findings_.run.error = failure;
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
    const SensorCounts counts = countSensorStates(findings_);
    return counts.dead > 0 ? exitDeadSensor : counts.weak > 0 ? exitWeakSensor : exitSuccess;
}

}  // namespace quarnel
