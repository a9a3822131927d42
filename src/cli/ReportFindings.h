// The findings side of quarnel-report: what a run does with the options
// that ask for them (FindingsOptions, read with the others in
// ReportOptions): a Findings model filled by the walk, the JSON or CSV
// document on standard output in place of the text report, the digest
// after the summary, and under --check exitDeadSensor for a dead sensor,
// exitWeakSensor for a weak one when none is dead. Without these options
// none of it runs and the report is what it always was.
//
// Not the findings model itself (report/Findings.h) nor its writers
// (report/FindingsWriters.h): only how quarnel-report drives them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ExitStatus.h"
#include "ReportOptions.h"
#include "report/Findings.h"
#include "report/FindingsWriters.h"
#include "run/RunOptions.h"
#include "run/RunOutcome.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

class ReportFindings {
public:
    ReportFindings(const FindingsOptions& options, std::string host, std::string protocol,
                   std::int32_t threshold);
    ~ReportFindings();
    ReportFindings(const ReportFindings&) = delete;
    ReportFindings& operator=(const ReportFindings&) = delete;

    // The settings file's numbers; --dead-after and --weak-below win over
    // them.
    void setDeadAfter(std::int32_t fromSettings);
    void setWeakBelow(std::int32_t fromSettings);
    // Where the JSON or CSV document goes once the scans have ended.
    // REQUIRES: set before the run, and before finishDocument.
    void setDocumentOutput(LineSink& out);
    // `console` itself, or, when a document takes standard output, a view
    // that passes all on but the report lines.
    RunView& view(RunView& console);
    RunOptions options();

    // The run is over: complete as `outcome` says; `failure`, unless empty,
    // is the message that ended it (as on standard error, without prefix).
    void runEnded(const RunOutcome& outcome, const std::string& failure);
    // The program ended before the run did, or before it began: nothing was
    // read, and `message` says why.
    void runFailed(const std::string& message);
    // Whether the run got to its summary: its scans have ended.
    bool scansEnded() const { return findings_.scansEnded(); }
    // Whether a JSON or CSV document takes the report's place.
    bool writesDocument() const { return options_.format != OutputFormat::text; }
    // The digest, when asked for, to `out`; under --quiet, the digest's
    // problems after a complete run, if any.
    void appendDigest(const UserLocale& locale, LineSink& out) const;
    // Under --plugin: the plugin's line to `out`, for a run that ended
    // with `failure` (empty for none), and its status.
    std::optional<int> appendPluginLine(const std::string& failure, LineSink& out) const;
    // The rest of the JSON or CSV document, with the run's end; nothing for
    // text or once it is finished. Throws as the output does.
    void finishDocument();
    // `usual`, or under --check or --quiet after a complete run
    // exitSuccess, exitDeadSensor, exitWeakSensor or exitNothingRead.
    int exitStatus(int usual) const;
    // Whether the report's lines go out: not under a document, --quiet or
    // --plugin.
    bool printsReport() const;
    bool plugin() const { return options_.plugin; }

private:
    class QuietView;

    bool wanted() const;

    FindingsOptions options_;
    Findings findings_;
    std::unique_ptr<QuietView> quietView_;
    std::unique_ptr<DocumentWriter> document_;
};

}  // namespace quarnel
