#include "WindowSignals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "base/Error.h"
#include "gamedb/QuickExit.h"

namespace quarnel {

namespace {

sigset_t endingSignals()
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    return ending;
}

}  // namespace

void WindowSignals::block()
{
    const sigset_t ending = endingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

WindowSignals::WindowSignals(QObject* parent) : QObject(parent)
{
    const sigset_t ending = endingSignals();
    fd_.reset(signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!fd_.valid())
        throw Error(std::string("Cannot watch for the signals that end the window: ") +
                    std::strerror(errno) + ".");
    notifier_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { endOnSignal(); });
}

WindowSignals::~WindowSignals()
{
    delete notifier_;  // before the descriptor it watches goes
}

void WindowSignals::endOnSignal()
{
    signalfd_siginfo info{};
    while (::read(fd_.get(), &info, sizeof info) < 0 && errno == EINTR) {
    }
    const int signal = info.ssi_signo != 0 ? static_cast<int>(info.ssi_signo) : SIGTERM;
    // An engine that is starting may hold standard error and a folder of
    // ours; no destructor runs from here on.
    gamedb::beforeQuickExit();
    // Ended by the signal itself, as without a handler: the default action,
    // not a library's handler, and unblocked in this thread only.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);  // not reached
}

}  // namespace quarnel
