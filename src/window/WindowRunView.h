// The window's RunView: the run's view of the window, used on the database
// thread only (DatabaseThread.h), through the RunChannel. Not the window
// itself, which it never touches. It takes the host and protocol when Go
// is pressed, and the threshold and the stop request afresh only at the
// run's event points: after a row when 10 ms have passed, and always at
// the first row of a pack. That is how the run would see the window if it
// let events through itself. Lines go to the window in batches: at the end
// of each pack (its empty line), from an event point at most every 50 ms
// or 1,000 lines at once, and at the end of the run: appending them one by
// one would cost far more than reading the rows. A pack's lines never wait
// for a row of the next pack, which a slow query or a frozen server may
// hold back for long.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <string>

#include "RunChannel.h"
#include "scan/RunView.h"

namespace quarnel {

class WindowRunView final : public RunView {
public:
    WindowRunView(RunChannel& channel, std::string host, std::string protocol);

    std::string hostText() override { return host_; }
    std::string protocolText() override { return protocol_; }
    std::int32_t threshold() override { return threshold_; }
    bool stopRequested() override { return stopSeen_; }
    // The window cleared its own request when it handed the run over.
    void clearStopRequest() override { stopSeen_ = false; }
    void appendLine(std::string_view line) override;
    void processPendingEvents() override;
    void packStarted(int loopIndex) override;
    // The window shows the busy state from Go to the end of the run; what
    // must not wait for that end are the run's last lines.
    void setRunning(bool running) override;

    // Hands the lines gathered so far to the window.
    void handOver();

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto eventInterval = std::chrono::milliseconds(10);
    static constexpr auto handOverInterval = std::chrono::milliseconds(50);
    static constexpr int largeBatch = 1000;

    RunChannel& channel_;
    const std::string host_;
    const std::string protocol_;
    std::int32_t threshold_;
    // The window's Stop as the run saw it at its last event point: a request
    // still, which the run takes when it next asks (RunOutcome says where).
    bool stopSeen_ = false;
    bool firstRowOfPack_ = false;
    // The empty line that ends pack_'s lines was written.
    bool packEnded_ = false;
    int pack_ = -1;
    Clock::time_point lastEvents_;
    Clock::time_point lastHandOver_;
    QString pending_;
    int pendingCount_ = 0;
};

}  // namespace quarnel
