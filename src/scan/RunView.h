// What a run needs from its surroundings, and all it may touch of them.
// The window implements it, and so do the headless command and the tests:
// the run driver, the scans and the summary know nothing else of where they
// run. Not the run's state (RunState.h), which the scans fill.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel {

class LineSink {
public:
    virtual ~LineSink() = default;
    // Appends one line; an empty line is a line too. The text is only
    // valid during the call.
    virtual void appendLine(std::string_view line) = 0;
};

class RunView : public LineSink {
public:
    // Read at the start of a run.
    virtual std::string hostText() = 0;
    virtual std::string protocolText() = 0;
    // Read by the scans after each game's last row.
    virtual std::int32_t threshold() = 0;

    virtual bool stopRequested() = 0;
    virtual void clearStopRequest() = 0;

    // Called after every row. The implementation decides how often it
    // really lets pending events (Stop, a new threshold) be handled.
    virtual void processPendingEvents() = 0;

    // Called by the run driver before the scan of each loop index, 0 to 59,
    // also after a Stop; for progress shown to the operator.
    virtual void packStarted(int /*loopIndex*/) {}

    // True as the run starts, before it connects; false once it has ended
    // and its clean-up is done, whatever the outcome.
    virtual void setRunning(bool running) = 0;
};

// A RunView that passes every call on to `next`: the base of a view that
// stands between the run and another view and overrides only what it adds.
class ForwardingView : public RunView {
public:
    explicit ForwardingView(RunView& next) : next_(next) {}

    void appendLine(std::string_view line) override { next_.appendLine(line); }
    std::string hostText() override { return next_.hostText(); }
    std::string protocolText() override { return next_.protocolText(); }
    std::int32_t threshold() override { return next_.threshold(); }
    bool stopRequested() override { return next_.stopRequested(); }
    void clearStopRequest() override { next_.clearStopRequest(); }
    void processPendingEvents() override { next_.processPendingEvents(); }
    void packStarted(int loopIndex) override { next_.packStarted(loopIndex); }
    void setRunning(bool running) override { next_.setRunning(running); }

protected:
    RunView& next_;
};

}  // namespace quarnel
