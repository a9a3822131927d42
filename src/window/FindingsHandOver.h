// Copies of a run's findings so far, handed from the run thread to the
// window's thread for the sensor map while the run goes on: at most one
// every 50 ms, and only the latest when the window lags behind. An offer
// that comes within 50 ms of the last copy is not lost: the next offer
// after the 50 ms takes it, and so does the run before it may wait long on
// the server (a pack's query), for the window to get when its 50 ms are up.
// The run thread never waits for the window. Not the findings of the run's
// end, which the window reads itself once the run has ended; nor a lock on
// the findings, which only the run thread touches during a run.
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
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds interval{50};

    // `receive` runs on this object's thread with each snapshot taken.
    explicit FindingsHandOver(std::function<void(FindingsSnapshot&)> receive);
    FindingsHandOver(const FindingsHandOver&) = delete;
    FindingsHandOver& operator=(const FindingsHandOver&) = delete;

    // Run thread, as the run starts: the first snapshot is 50 ms away, and
    // nothing of an earlier run is still to come.
    void restart();
    // Run thread: takes `snapshot()` and posts it on to `receive`, unless one
    // was taken less than 50 ms ago; then the offer waits for the next one.
    void offer(const std::function<FindingsSnapshot()>& snapshot);
    // Run thread, before it may wait long: an offer that waits is taken now
    // and reaches `receive` once its 50 ms are up.
    void settle(const std::function<FindingsSnapshot()>& snapshot);
    // This object's thread, once the run has ended: a snapshot still on its
    // way is dropped.
    void discard();

private:
    void take(const std::function<FindingsSnapshot()>& snapshot, Clock::time_point now);
    void deliver();

    const std::function<void(FindingsSnapshot&)> receive_;
    // Run thread only: when the next snapshot may reach the window, and
    // whether an offer waits for it.
    Clock::time_point nextDue_;
    bool waiting_ = false;
    std::mutex guard_;
    std::optional<FindingsSnapshot> latest_;
    // Whether a delivery is on its way, which will take latest_ as it is then.
    bool posted_ = false;
};

}  // namespace quarnel
