// How the window takes SIGINT, SIGTERM and SIGHUP: they end it at once,
// without a summary, as a program ends on them by default (a shell then
// shows 130, 143 or 129), whatever ran before. The Firebird client library
// installs handlers of its own for SIGINT and SIGTERM at its first attach;
// one of them would keep the window open and shut the library's engine down
// for every later run. So these signals stay blocked in every thread and
// are read from a signalfd on the window's thread, where no handler of a
// library ever sees them.
#pragma once

#include <QObject>

#include "base/UniqueFd.h"

class QSocketNotifier;

namespace quarnel {

class WindowSignals : public QObject {
    Q_OBJECT

public:
    // Blocks the signals in the calling thread, so that every thread
    // started later inherits that. REQUIRES: no other thread runs yet.
    static void block();

    // Takes them on the calling thread's event loop. REQUIRES: block() was
    // called and the application object exists. Throws Error when the
    // signals cannot be read.
    explicit WindowSignals(QObject* parent = nullptr);
    ~WindowSignals() override;
    WindowSignals(const WindowSignals&) = delete;
    WindowSignals& operator=(const WindowSignals&) = delete;

private:
    [[noreturn]] void endOnSignal();

    UniqueFd fd_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quarnel
