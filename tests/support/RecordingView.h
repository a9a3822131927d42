// A RunView for tests: records every line and every change of the busy
// state, and can raise Stop when a given number of rows has been read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scan/RunView.h"

namespace quarnel::testing {

class RecordingView : public RunView {
public:
    std::string host = "localhost";
    std::string protocol = "mysql";
    std::int32_t thresholdValue = 30;
    std::vector<std::string> lines;
    std::vector<bool> runningChanges;
    bool stop = false;
    long rowsRead = 0;
    // Called after every row with the number of rows read so far.
    std::function<void(RecordingView&)> onRow;
    // The loop indexes the run driver announced, in order.
    std::vector<int> packsStarted;
    std::function<void(RecordingView&, int loopIndex)> onPackStarted;

    std::string hostText() override { return host; }
    std::string protocolText() override { return protocol; }
    std::int32_t threshold() override { return thresholdValue; }
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
    bool stopRequested() override { return stop; }
    void clearStopRequest() override { stop = false; }
    void processPendingEvents() override
    {
        ++rowsRead;
        if (onRow)
            onRow(*this);
    }
    void setRunning(bool running) override { runningChanges.push_back(running); }
    void packStarted(int loopIndex) override
    {
        packsStarted.push_back(loopIndex);
        if (onPackStarted)
            onPackStarted(*this, loopIndex);
    }

    std::string text() const
    {
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all;
    }
};

}  // namespace quarnel::testing
