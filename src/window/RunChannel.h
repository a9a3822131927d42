// What the window's thread and the run thread share during a run, and
// nothing else: the operator's requests going to the run, and the run's
// lines, progress and end coming back. Each member says which thread may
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
#include <exception>
#include <mutex>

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
    // to decide what a second close can do.
    std::atomic<int> packInProgress = -1;
    // The last loop index that the run read rows from once it had taken a
    // stop; -1 when it read none after connecting; unset (-2) without a stop.
    static constexpr int notStopped = -2;
    std::atomic<int> stoppedInPack = notStopped;
    // The last loop index that the summary holds: one whose scan returned,
    // or one that a row was read from; -1 while none. Behind packInProgress
    // when that pack's query failed, or was ended, before its first row.
    std::atomic<int> lastPackRead = -1;

    // Run thread: hands `lines` (each ending in a line break) over to the
    // window and leaves `lines` empty. Waits while the window has not taken
    // the batch before, so that a run faster than the pane waits for it.
    void handOver(QString& lines);
    // Window thread: the lines handed over and not yet taken.
    QString takeLines();

    // Run thread, once, last: the run is over, with `failure` or none.
    void finish(std::exception_ptr failure);
    // Window thread, after runEnded(): what ended the run, if anything.
    std::exception_ptr failure() const;

signals:
    void linesReady();
    void packStarted(int loopIndex);
    void runEnded();

private:
    mutable std::mutex guard_;
    std::condition_variable taken_;
    QString outbox_;
    std::exception_ptr failure_;
};

}  // namespace quarnel
