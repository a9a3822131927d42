// Bounds the calls a session makes into a client library that has no
// timeouts of its own. A thread of the watchdog's own looks at the one call
// in flight a few times a second and, once it has run longer than its
// limit, runs an action that makes the call return (it shuts the
// connection's socket down). Marking a call's start and end costs one
// atomic store each and takes no lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace quarnel::gamedb {

class CallWatchdog {
public:
    explicit CallWatchdog(std::function<void()> onTimeout);
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    // Marks the start of a call that may run for `limit`.
    // REQUIRES: no call in flight; limit > 0.
    void begin(std::chrono::seconds limit) noexcept;
    // Marks its end. Returns whether the limit was reached: then the action
    // has run, and has finished by the time end() returns.
    bool end() noexcept;
    // Any thread: lets the call in flight, if any, reach its limit now, so
    // that the action runs within moments.
    void cutShort() noexcept;

private:
    void watch();

    // Steady-clock deadline of the call in flight in ns, 0 when idle,
    // `expired` once the action has been taken for it.
    static constexpr std::int64_t expired = -1;
    std::atomic<std::int64_t> deadline_{0};
    std::function<void()> onTimeout_;
    std::mutex actionGuard_;
    std::mutex wakeGuard_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quarnel::gamedb
