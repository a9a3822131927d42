// The findings side of quarnel-report: the options that ask for them
// (--format, --digest, --check, --dead-after, --weak-below, --since, --days),
// and what a run does with them: a Findings model filled by the walk, the
// JSON or CSV document on standard output in place of the text report, the
// digest after the summary, and under --check exit status 3 for a dead
// sensor, 4 for a weak one when none is dead. Without
// these options none of it runs and the report is what it always was.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ExitStatus.h"
#include "report/Findings.h"
#include "report/FindingsWriters.h"
#include "run/RunDriver.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

extern const char* const findingsHelp;

struct FindingsOptions {
    OutputFormat format = OutputFormat::text;
    bool digest = false;
    bool check = false;
    std::optional<std::int32_t> deadAfter;
    std::optional<std::int32_t> weakBelow;
    std::optional<gamedb::DateTime> since;
    // --since as given, or the date that --days stands for.
    std::optional<std::string> sinceText;
    bool daysGiven = false;
};

// Takes the option argv[i], with its value as "--x=v" or as argv[i + 1].
// Returns how many arguments it used, 0 when the option is not one of
// these; on a bad value or a clash with an earlier option sets `problem`
// and returns -1.
int takeFindingsOption(FindingsOptions& options, int argc, char** argv, int i,
                       std::string& problem);
// Whether the options, all taken, go together; sets `problem` when not.
bool findingsOptionsAgree(const FindingsOptions& options, std::string& problem);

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

    // The run ended without an error; `stopped` when it was cut short.
    void runEnded(bool stopped);
    // The run ended with `message` (as on standard error, without prefix).
    void runFailed(const std::string& message);
    // Whether the run got to its summary: its scans have ended.
    bool scansEnded() const { return findings_.scansEnded(); }
    // The digest, when asked for, to `out`.
    void appendDigest(const UserLocale& locale, LineSink& out) const;
    // The rest of the JSON or CSV document, with the run's end; nothing for
    // text or once it is finished. Throws as the output does.
    void finishDocument();
    // `usual`, or under --check after a complete run exitSuccess,
    // exitDeadSensor or exitWeakSensor.
    int exitStatus(int usual) const;

private:
    class QuietView;

    bool wanted() const;

    FindingsOptions options_;
    Findings findings_;
    std::unique_ptr<QuietView> quietView_;
    std::unique_ptr<DocumentWriter> document_;
};

}  // namespace quarnel
