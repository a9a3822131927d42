// What a window's run wrote, kept beside the pane: a RunView that the run
// driver talks to on the run thread and that passes every call on to the
// window's view (WindowRunView), keeping on the way the report's lines as
// the run wrote them and the line count at each pack's start. Not the
// pane's text, which the operator may edit, nor the findings, which the
// walk fills (Findings.h), nor how the run ended (RunOutcome.h).
//
// The run thread writes it during a run; the window reads it once the run
// has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedb/Protocols.h"
#include "scan/RunView.h"

namespace quarnel {

// Where a pack's lines begin: its id (the pack number the lines show) and
// how many lines the run had written before them.
struct PackStart {
    int pack;
    std::int64_t line;
};

class ReportTranscript final : public ForwardingView {
public:
    // `next` gets every call; `atEventPoint` runs after each of next's
    // processPendingEvents, `atPackStart` after each of its packStarted,
    // before the run queries the pack (and may wait on the server).
    // `family`: what the run reads, which says the pack id of each loop
    // index.
    ReportTranscript(RunView& next, gamedb::Family family, std::function<void()> atEventPoint,
                     std::function<void()> atPackStart = {});
    ReportTranscript(const ReportTranscript&) = delete;
    ReportTranscript& operator=(const ReportTranscript&) = delete;

    void appendLine(std::string_view line) override;
    void processPendingEvents() override;
    void packStarted(int loopIndex) override;

    // The report's lines, each ending in a line break: what quarnel-report
    // writes on standard output for the same run.
    const std::string& text() const { return text_; }
    // In the order the run began the packs, a stopped run's later ones
    // included.
    const std::vector<PackStart>& packStarts() const { return packStarts_; }

private:
    const gamedb::Family family_;
    const std::function<void()> atEventPoint_;
    const std::function<void()> atPackStart_;
    std::string text_;
    std::int64_t lines_ = 0;
    std::vector<PackStart> packStarts_;
};

}  // namespace quarnel
