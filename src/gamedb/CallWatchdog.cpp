#include "CallWatchdog.h"

namespace quarnel::gamedb {

namespace {

std::int64_t nowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How often the thread looks: the limits are whole seconds.
constexpr auto lookInterval = std::chrono::milliseconds(100);

}  // namespace

CallWatchdog::CallWatchdog(std::function<void()> onTimeout)
    : onTimeout_(std::move(onTimeout)), thread_([this] { watch(); })
{
}

CallWatchdog::~CallWatchdog()
{
    {
        const std::lock_guard lock(wakeGuard_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CallWatchdog::begin(std::chrono::seconds limit) noexcept
{
    deadline_.store(nowNs() + std::chrono::nanoseconds(limit).count(),
                    std::memory_order_relaxed);
}

bool CallWatchdog::end() noexcept
{
    if (deadline_.exchange(0, std::memory_order_relaxed) != expired)
        return false;
    // The action may still be running: wait for it, so that it can never
    // reach the next call.
    const std::lock_guard lock(actionGuard_);
    return true;
}

void CallWatchdog::cutShort() noexcept
{
    std::int64_t deadline = deadline_.load(std::memory_order_relaxed);
    if (deadline > 0)
        deadline_.compare_exchange_strong(deadline, 1, std::memory_order_relaxed);
}

void CallWatchdog::watch()
{
    std::unique_lock lock(wakeGuard_);
    while (!wake_.wait_for(lock, lookInterval, [this] { return stopping_; })) {
        std::int64_t deadline = deadline_.load(std::memory_order_relaxed);
        if (deadline <= 0 || nowNs() < deadline)
            continue;
        const std::lock_guard action(actionGuard_);
        // Only when this very call is still in flight.
        if (deadline_.compare_exchange_strong(deadline, expired, std::memory_order_relaxed))
            onTimeout_();
    }
}

}  // namespace quarnel::gamedb
