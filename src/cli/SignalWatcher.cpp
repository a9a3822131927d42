#include "SignalWatcher.h"

#include <pthread.h>
#include <unistd.h>

#include <string>

#include "ExitStatus.h"
#include "gamedb/QuickExit.h"
#include "run/EndedAtOnce.h"
#include "run/RunDriver.h"

namespace quarnel {

namespace {

// Signals whose default action ends the program and that come from outside
// (the ones a fault raises in a thread, such as SIGSEGV, are not these).
constexpr int passedOn[] = {SIGQUIT, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                            SIGPOLL, SIGPWR,  SIGXCPU, SIGSTKFLT};

sigset_t takenSignals()
{
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, SIGINT);
    sigaddset(&taken, SIGTERM);
    // A closed terminal: the user is gone, so end as SIGTERM does.
    sigaddset(&taken, SIGHUP);
    // From outside passed on; from this process, to wake the thread when
    // the watcher goes.
    sigaddset(&taken, SIGUSR1);
    for (const int signal : passedOn)
        sigaddset(&taken, signal);
    return taken;
}

}  // namespace

void SignalWatcher::blockSignalsAtStart()
{
    const sigset_t taken = takenSignals();
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

SignalWatcher::SignalWatcher(StatusLine& status, std::chrono::milliseconds connectGrace)
    : status_(status), connectGrace_(connectGrace), taken_(takenSignals())
{
    pthread_sigmask(SIG_BLOCK, &taken_, nullptr);
    thread_ = std::thread([this] { watch(); });
}

SignalWatcher::~SignalWatcher()
{
    closing_ = true;
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
}

void SignalWatcher::setTarget(RunDriver* driver)
{
    const std::lock_guard lock(targetGuard_);
    target_ = driver;
}

void SignalWatcher::scanStarted()
{
    {
        const std::lock_guard lock(phaseGuard_);
        phase_ = Phase::scanning;
        scanned_ = true;
    }
    phaseChanged_.notify_all();
}

void SignalWatcher::runEnded()
{
    {
        const std::lock_guard lock(phaseGuard_);
        phase_ = Phase::ended;
    }
    phaseChanged_.notify_all();
}

void SignalWatcher::watch()
{
    for (;;) {
        siginfo_t info;
        const int signal = sigwaitinfo(&taken_, &info);
        if (signal < 0)
            continue;
        if (signal == SIGUSR1 && info.si_pid == getpid() && closing_) {
            passOnPending();
            return;
        }
        if (signal != SIGINT && signal != SIGTERM && signal != SIGHUP) {
            passOn(signal);
            continue;
        }
        if (take(signal))
            endNow();
    }
}

bool SignalWatcher::take(int signal)
{
    // Under the phase's lock: the run's end reads how it ended right after
    // it, so the status and what the report says always agree.
    const std::lock_guard lock(phaseGuard_);
    if (phase_ == Phase::ended) {
        // The run is over and its outcome said: what is left is to write it.
        if (signal == SIGINT)
            status_.print("quarnel-report: the run is over; its last lines are being written.");
        return false;
    }
    // The first of them decides the status; after it, any of them ends now.
    if (!stopAsked_ && signal == SIGINT) {
        exitStatus_ = exitInterrupted;
        stopAsked_ = true;
        // While connecting no game is being read: a Stop waits for the first.
        status_.print(scanned_ ? "quarnel-report: stopping after the game being read; press "
                                 "Ctrl-C again to stop now."
                               : "quarnel-report: stopping after the first game read, once "
                                 "connected; press Ctrl-C again to stop now.");
        return false;
    }
    if (exitStatus_ == exitSuccess)
        exitStatus_ = signal == SIGTERM ? exitTerminated
                      : signal == SIGHUP ? exitHangUp
                                         : exitInterrupted;
    stopAsked_ = true;
    return true;
}

void SignalWatcher::endNow()
{
    endAsked_ = true;
    interruptTarget();
    std::unique_lock lock(phaseGuard_);
    if (phase_ != Phase::connecting)
        return;
    if (!phaseChanged_.wait_for(lock, connectGrace_,
                                [this] { return phase_ != Phase::connecting; })) {
        // Nothing was read and nothing written to standard output: nothing
        // is lost by not waiting for the client library. The lock is kept,
        // so the run cannot report anything after this line. An engine's
        // start may hold standard error and a folder of ours.
        gamedb::beforeQuickExit();
        const int exitStatus =
            finishOutputBeforeExit_ ? finishOutputBeforeExit_(exitStatus_) : int(exitStatus_);
        status_.print(std::string("quarnel-report: ") + connectEndedText);
        _exit(exitStatus);
    }
    const bool scanning = phase_ == Phase::scanning;
    lock.unlock();
    // The connect ended as the interrupt came: it may have missed it.
    if (scanning)
        interruptTarget();
}

// The wake-up to close is taken before a signal from outside that came
// just before it (a thread's own signal goes first): that one still ends
// the program as its default action says.
void SignalWatcher::passOnPending()
{
    sigset_t pending;
    sigemptyset(&pending);
    for (const int signal : passedOn)
        sigaddset(&pending, signal);
    // Ours was taken just now: a SIGUSR1 still pending came from outside.
    sigaddset(&pending, SIGUSR1);
    const timespec now{};
    for (int signal; (signal = sigtimedwait(&pending, nullptr, &now)) > 0;)
        passOn(signal);
}

void SignalWatcher::passOn(int signal)
{
    // Ignored since the program started: raising it would end nothing, and
    // what must not outlive the program is still needed.
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
        return;
    // Not in the middle of a block of report lines; a write that waits for
    // a paused reader is waited for.
    const std::lock_guard lock(writeGuard_);
    if (beforeSignalDeath_)
        beforeSignalDeath_();
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    // Delivered to this thread before raise() returns: the default action
    // ends the program; a handler that a library installed runs here.
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    pthread_sigmask(SIG_BLOCK, &one, nullptr);
}

void SignalWatcher::interruptTarget()
{
    const std::lock_guard lock(targetGuard_);
    if (target_)
        target_->interrupt();
}

}  // namespace quarnel
