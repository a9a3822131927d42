#include "ConsoleReport.h"

#include <unistd.h>

#include <cstdio>

#include "ExitStatus.h"
#include "PluginStatus.h"
#include "base/Error.h"
#include "run/EndedAtOnce.h"
#include "scan/RunState.h"

namespace quarnel {

namespace {

// The run was ended at once by a second Ctrl-C, SIGTERM or SIGHUP.
class EndedNow : public Error {
public:
    EndedNow() : Error(endedNowText) {}
};

}  // namespace

ConsoleView::ConsoleView(std::string host, std::string protocol, std::int32_t threshold,
                         SignalWatcher& watcher, StatusLine& status, int outputFd)
    : host_(std::move(host)), protocol_(std::move(protocol)), threshold_(threshold),
      watcher_(watcher), status_(status), outputIsTerminal_(isatty(outputFd) == 1),
      output_(outputFd, outputIsTerminal_, &watcher.writeGuard())
{
}

// A failed write ends the run: a report that cannot be read is no report.
void ConsoleView::appendLine(std::string_view line)
{
    // Both may be the same terminal: a line must not follow the status.
    if (outputIsTerminal_)
        status_.erase();
    output_.append(line);
    if (line.empty())  // every pack ends with one: a reader sees each pack whole
        output_.flush();
}

// A Ctrl-C is an event like a press of Stop: it is taken at the next row.
void ConsoleView::processPendingEvents()
{
    if (watcher_.stopAsked() && !stopTaken_) {
        stop_ = true;
        stopTaken_ = true;
    }
    if (watcher_.endAsked())
        throw EndedNow();
}

// At the end of a run the status goes; before the summary already when
// standard output shares its terminal (see appendLine).
void ConsoleView::setRunning(bool running)
{
    if (!running)
        status_.erase();
}

void ConsoleView::packStarted(int loopIndex)
{
    if (loopIndex == 0)
        watcher_.scanStarted();
    // An end asked for as the connect ended may have missed the connection.
    if (watcher_.endAsked())
        throw EndedNow();
    char text[32];
    std::snprintf(text, sizeof text, "Pack %d of %d", loopIndex + 1, packCount);
    status_.show(text);
}

namespace {

// The reason is the last line on stderr, after whatever the run printed.
void runFailed(StatusLine& status, std::string_view why)
{
    status.print(std::string("quarnel-report: ").append(why));
}

}  // namespace

int reportRun(RunDriver& driver, ConsoleView& view, ReportFindings& findings,
              const UserLocale& locale, SignalWatcher& watcher, StatusLine& status,
              AtomicOutput* output)
{
    findings.setDocumentOutput(view);
    // A document or plugin line asked for is written whole even when a stop
    // while connecting ends the program at once.
    watcher.setFinishOutputBeforeExit([&findings, &view, output](int signalStatus) {
        findings.runFailed(connectEndedText);
        try {
            findings.finishDocument();
            findings.appendPluginLine(connectEndedText, view);
            view.flush();
            if (output)
                output->commit();
        } catch (const std::exception&) {
            // Nothing more can be written; the reason still goes to stderr.
        }
        // A monitoring system reads any status but its four as a fault of
        // the plugin's own.
        return findings.plugin() ? int(pluginUnknown) : signalStatus;
    });
    watcher.setTarget(&driver);
    RunOutcome outcome = driver.run(findings.view(view), findings.options());
    watcher.setTarget(nullptr);
    // From here a signal no longer changes how the run ended: the document
    // and the exit status say the same.
    watcher.runEnded();
    // So a stop asked for after the run's last row, which the run never
    // took, ends it stopped all the same.
    if (watcher.stopAsked() && !outcome.stoppedInPack)
        outcome.stoppedInPack = outcome.lastPackRead;
    std::string failure = outcome.error ? outcome.errorMessage() : std::string();
    // Whatever failed after the user asked to end now, that is why it
    // ended; only a report that could not be written is worth saying too.
    if (!failure.empty() && watcher.endAsked())
        failure = view.writeFailed()   ? "stopped at once; " + failure
                  : !watcher.scanned() ? std::string(connectEndedText)
                  : findings.writesDocument() ? std::string(documentEndedNowText)
                                              : std::string(EndedNow().what());
    findings.runEnded(outcome, failure);
    // What the run printed goes before the reason it ended. Whatever fails
    // here is that reason, told here and only here: the document is never
    // finished a second time, and lines written whole before the digest
    // failed still go out.
    bool outputWhole = true;
    const auto finishing = [&](const auto& step) {
        try {
            step();
        } catch (const std::exception& error) {
            outputWhole = false;
            if (failure.empty())
                failure = watcher.endAsked() ? "stopped at once; " + std::string(error.what())
                                             : std::string(error.what());
        }
    };
    finishing([&] {
        if (findings.scansEnded() && !view.writeFailed())
            findings.appendDigest(locale, view);
    });
    finishing([&] {
        findings.finishDocument();
        view.flush();
    });
    std::optional<int> pluginStatus;
    if (outputWhole) {
        finishing([&] {
            pluginStatus = findings.appendPluginLine(failure, view);
            view.flush();
        });
    }
    if (output && outputWhole && !view.writeFailed())
        finishing([&] { output->commit(); });
    if (!failure.empty())
        runFailed(status, failure);
    if (pluginStatus && outputWhole)
        return *pluginStatus;
    if (findings.plugin())
        return pluginUnknown;
    if (failure.empty())
        return findings.exitStatus(watcher.exitStatus());
    return watcher.endAsked() ? watcher.exitStatus() : exitFailure;
}

}  // namespace quarnel
