// How quarnel-report takes Ctrl-C, SIGTERM and SIGHUP: on a thread of its
// own that waits for them, not in a handler, because ending at once must
// interrupt a database call, which a handler cannot do safely.
//
// The first Ctrl-C asks for a Stop. A Ctrl-C after any of them, or a SIGTERM
// or SIGHUP, asks to end now; the first of them decides the exit status.
// Ending now: during the scans the run's database call is interrupted and
// the run ends with the summary of what was read; while connecting nothing
// has been read, so a connect that does not end soon after its interrupt
// is not waited for: the process ends at once, without running the client
// library's clean-up. Once the run is over they change nothing: its last
// lines are written, and the exit status is the one they say.
//
// The other signals that end a program (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM
// and their kind) are taken too and passed on at once, only never while a
// block of report lines is being written (see writeGuard()): they still
// end the program as before, but never after half a line.
//
// Not a signal handler, and not the Stop itself: it records what the
// signals ask for, and the run's view (ConsoleView) acts on it at the next
// row.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

#include "ExitStatus.h"
#include "StatusLine.h"

namespace quarnel {

class RunDriver;  // run/RunDriver.h

class SignalWatcher {
public:
    // For the first line of main(): blocks the signals that the watcher
    // takes, so that one sent before the watcher exists waits for it
    // instead of ending the program by its default action; and ignores
    // SIGPIPE and SIGXFSZ, so that a closed pipe or a file-size limit
    // (ulimit -f, systemd's LimitFSIZE=) is a failed write like any other.
    // REQUIRES: no other thread runs yet.
    static void blockSignalsAtStart();

    // Blocks the signals it takes in the calling thread, so that threads
    // started later inherit that. REQUIRES: no other thread runs yet.
    // `connectGrace`: how long an interrupted connect may take to end
    // before the process ends without it.
    explicit SignalWatcher(StatusLine& status,
                           std::chrono::milliseconds connectGrace = std::chrono::milliseconds(500));
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // The run to interrupt; nullptr once it is gone.
    void setTarget(RunDriver* driver);
    // `finishOutput` runs on this thread just before the program ends itself
    // while still connecting (the main thread then waits in the client
    // library): it writes whatever must still reach standard output, such
    // as the end of a findings document, and returns the exit status to end
    // with, given the signal's (exitStatus()). Set before the run starts.
    void setFinishOutputBeforeExit(std::function<int(int)> finishOutput)
    {
        const std::lock_guard lock(phaseGuard_);
        finishOutputBeforeExit_ = std::move(finishOutput);
    }
    // `beforeDeath` runs on this thread just before a signal passed on ends
    // the program by its default action: it removes what must not outlive
    // it, such as a temporary file. Not for a signal the program was started
    // with ignored (nohup, a shell's background job): that one ends nothing.
    // Set before the run starts.
    void setBeforeSignalDeath(std::function<void()> beforeDeath)
    {
        const std::lock_guard lock(writeGuard_);
        beforeSignalDeath_ = std::move(beforeDeath);
    }
    // The first pack is being read: from here the run has a summary to give.
    void scanStarted();
    // The run is over: run returned or threw.
    void runEnded();

    bool stopAsked() const { return stopAsked_; }
    bool endAsked() const { return endAsked_; }
    // Whether the run got as far as its first pack (and so to its summary).
    bool scanned() const { return scanned_; }
    // exitInterrupted after Ctrl-C, exitTerminated after SIGTERM, exitHangUp
    // after SIGHUP (the first of them before the run's end counts), else
    // exitSuccess.
    int exitStatus() const { return exitStatus_; }

    // Held by the report's writer while it writes a block of whole lines.
    std::mutex& writeGuard() { return writeGuard_; }

private:
    enum class Phase { connecting, scanning, ended };

    void watch();
    // Records what `signal` asks for; true when it asks to end now.
    bool take(int signal);
    void endNow();
    void interruptTarget();
    void passOnPending();
    void passOn(int signal);

    StatusLine& status_;
    const std::chrono::milliseconds connectGrace_;
    sigset_t taken_;
    std::atomic<bool> closing_ = false;
    std::atomic<bool> stopAsked_ = false;
    std::atomic<bool> endAsked_ = false;
    std::atomic<bool> scanned_ = false;
    std::atomic<int> exitStatus_ = exitSuccess;
    std::mutex targetGuard_;
    RunDriver* target_ = nullptr;
    std::mutex phaseGuard_;
    std::function<int(int)> finishOutputBeforeExit_;  // guarded by phaseGuard_
    std::condition_variable phaseChanged_;
    Phase phase_ = Phase::connecting;
    std::mutex writeGuard_;
    std::function<void()> beforeSignalDeath_;  // guarded by writeGuard_
    // Last: it runs watch(), which uses everything above.
    std::thread thread_;
};

}  // namespace quarnel
