// What the window's thread and the run thread share during a run, and
// nothing else: the operator's requests going to the run, and the run's
// lines, progress and outcome coming back. Each member says which thread may
// touch it. The channel lives on the window's thread; its signals are
// emitted on the run thread and, connected to the window, arrive there as
// queued events in the order they were sent. Not a view: the run reads it
// only through WindowRunView.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "run/RunOutcome.h"

namespace quarnel {

class RunChannel : public QObject {
    Q_OBJECT

public:
    // ---- Window thread writes, run thread reads ----------------------------
    // Cleared by the window before it hands a run over.
    std::atomic<bool> stopRequested = false;
    // A second Stop or close: the run reads nothing more (the window also
    // interrupts the database call in flight).
    std::atomic<bool> endNowRequested = false;
    std::atomic<std::int32_t> threshold = 0;

    // ---- Run thread writes, window thread reads ----------------------------
    // The loop index being scanned; -1 while connecting. Read by the window
    // during the run to decide what a second close can do.
    std::atomic<int> packInProgress = -1;

    // Run thread: hands `lines` (each ending in a line break) over to the
    // window and leaves `lines` empty. Waits while the window has not taken
    // the batch before, so that a run faster than the pane waits for it.
    void handOver(QString& lines);
    // Window thread: the lines handed over and not yet taken.
    QString takeLines();

    // Run thread, once, last: the run is over, and this is how it ended.
    void finish(RunOutcome outcome);
    // Window thread, after runEnded(): how the run ended.
    RunOutcome outcome() const;

signals:
    void linesReady();
    void packStarted(int loopIndex);
    void runEnded();

private:
    mutable std::mutex guard_;
    std::condition_variable taken_;
    QString outbox_;
    RunOutcome outcome_;
};

}  // namespace quarnel
