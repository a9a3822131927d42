// quarnel-report's side of a run: the report written to a file descriptor
// in whole lines, the progress on standard error, and the signals that stop
// or end the run turned into what the run driver understands.
//
// Not the report's lines themselves (the run driver and the scans make
// them) nor the window's view of a run (WindowRunView): only the console's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "AtomicOutput.h"
#include "ReportFindings.h"
#include "SignalWatcher.h"
#include "StatusLine.h"
#include "WholeLines.h"
#include "run/RunDriver.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

class ConsoleView final : public RunView {
public:
    ConsoleView(std::string host, std::string protocol, std::int32_t threshold,
                SignalWatcher& watcher, StatusLine& status, int outputFd);

    std::string hostText() override { return host_; }
    std::string protocolText() override { return protocol_; }
    std::int32_t threshold() override { return threshold_; }
    void appendLine(std::string_view line) override;
    bool stopRequested() override { return stop_; }
    void clearStopRequest() override { stop_ = false; }
    void processPendingEvents() override;
    void setRunning(bool running) override;
    void packStarted(int loopIndex) override;

    // Writes the lines still buffered; throws as appendLine() does.
    void flush() { output_.flush(); }
    bool writeFailed() const { return output_.failed(); }

private:
    std::string host_;
    std::string protocol_;
    std::int32_t threshold_;
    SignalWatcher& watcher_;
    StatusLine& status_;
    bool outputIsTerminal_;
    WholeLines output_;
    bool stop_ = false;
    bool stopTaken_ = false;
};

// Runs `driver` once for `view`, with the findings the options asked for,
// and returns the exit status; every message goes to `status`, the reason a
// run ended last. A findings document goes to `view`'s output as the packs
// end, and is finished however the run ends; the digest follows the summary
// wherever the summary is printed.
// With `output` (--output), the output is committed once written whole.
int reportRun(RunDriver& driver, ConsoleView& view, ReportFindings& findings,
              const UserLocale& locale, SignalWatcher& watcher, StatusLine& status,
              AtomicOutput* output = nullptr);

}  // namespace quarnel
