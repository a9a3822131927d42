/*
 * Throttles snapshots between two threads through a single slot: a newer one overwrites whatever
 * has not been delivered, and at most one delivery is pending. The lock covers just that slot and
 * its flag, so neither copying nor receiving holds it.
 */
#include "FindingsHandOver.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace quarnel {

FindingsHandOver::FindingsHandOver(std::function<void(FindingsSnapshot&)> receive)
    : receive_(std::move(receive))
{
}

void FindingsHandOver::restart()
{
    nextDue_ = Clock::now() + interval;
    waiting_ = false;
    const std::lock_guard lock(guard_);
    latest_.reset();
}

void FindingsHandOver::offer(const std::function<FindingsSnapshot()>& snapshot)
{
    // A refill of the map costs the window far more than a hand-over of
    // lines, which may come every 1,000 lines.
    const Clock::time_point now = Clock::now();
    if (now < nextDue_) {
        waiting_ = true;
        return;
    }
    take(snapshot, now);
}

void FindingsHandOver::settle(const std::function<FindingsSnapshot()>& snapshot)
{
    if (waiting_)
        take(snapshot, Clock::now());
}

void FindingsHandOver::discard()
{
    const std::lock_guard lock(guard_);
    // A delivery already queued still runs, finds the slot empty and calls nothing.
    latest_.reset();
}

void FindingsHandOver::take(const std::function<FindingsSnapshot()>& snapshot,
                            Clock::time_point now)
{
    waiting_ = false;
    // Taken at 20 ms with 50 due, it is delivered at 50 and the next is due at 100; taken at 130
    // with 100 due, the next is due at 180.
    const Clock::time_point due = std::max(now, nextDue_);
    nextDue_ = due + interval;
    FindingsSnapshot taken = snapshot();
    {
        const std::lock_guard lock(guard_);
        latest_ = std::move(taken);
        if (posted_)
            return;
        posted_ = true;
    }
    QMetaObject::invokeMethod(
        this,
        [this, due] {
            // Rounded up so the timer cannot undercut the due time: 12.3 ms becomes 13.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
            QTimer::singleShot(std::max(wait, std::chrono::milliseconds(0)), this,
                               [this] { deliver(); });
        },
        Qt::QueuedConnection);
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
