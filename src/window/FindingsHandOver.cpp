#include "FindingsHandOver.h"

#include <utility>

namespace quarnel {

FindingsHandOver::FindingsHandOver(std::function<void(FindingsSnapshot&)> receive)
    : receive_(std::move(receive))
{
}

void FindingsHandOver::restart()
{
    lastTaken_ = std::chrono::steady_clock::now();
}

void FindingsHandOver::offer(const std::function<FindingsSnapshot()>& snapshot)
{
    // A refill of the map costs the window far more than a hand-over of
    // lines, which may come every 1,000 lines.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTaken_ < std::chrono::milliseconds(50))
        return;
    lastTaken_ = now;
    FindingsSnapshot taken = snapshot();
    {
        const std::lock_guard lock(guard_);
        latest_ = std::move(taken);
        if (posted_)
            return;
        posted_ = true;
    }
    QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void FindingsHandOver::deliver()
{
    std::optional<FindingsSnapshot> snapshot;
    {
        const std::lock_guard lock(guard_);
        snapshot.swap(latest_);
        posted_ = false;
    }
    if (snapshot)
        receive_(*snapshot);
}

}  // namespace quarnel
