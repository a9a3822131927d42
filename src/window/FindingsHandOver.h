// Copies of a run's findings so far, handed from the run thread to the
// window's thread for the sensor map while the run goes on: at most one
// every 50 ms, and only the latest when the window lags behind. Not the
// findings of the run's end, which the window reads itself once the run
// has ended; nor a lock on the findings, which only the run thread touches
// during a run.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "ReportTranscript.h"
#include "report/Findings.h"

namespace quarnel {

struct FindingsSnapshot {
    Findings findings;
    std::vector<PackStart> packStarts;
};

class FindingsHandOver : public QObject {
    Q_OBJECT

public:
    // `receive` runs on this object's thread with each snapshot taken.
    explicit FindingsHandOver(std::function<void(FindingsSnapshot&)> receive);
    FindingsHandOver(const FindingsHandOver&) = delete;
    FindingsHandOver& operator=(const FindingsHandOver&) = delete;

    // Run thread, as the run starts: the first snapshot is 50 ms away.
    void restart();
    // Run thread: takes `snapshot()` and posts it on to `receive`, unless
    // one was taken less than 50 ms ago.
    void offer(const std::function<FindingsSnapshot()>& snapshot);

private:
    void deliver();

    const std::function<void(FindingsSnapshot&)> receive_;
    // Run thread only.
    std::chrono::steady_clock::time_point lastTaken_;
    std::mutex guard_;
    std::optional<FindingsSnapshot> latest_;
    // Whether a delivery is on its way, which will take latest_ as it is then.
    bool posted_ = false;
};

}  // namespace quarnel
