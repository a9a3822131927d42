/*
 * Carries batches of lines and the run's outcome between two threads under one mutex, with room
 * for a single batch.
 */
#include "RunChannel.h"

namespace quarnel {

void RunChannel::handOver(QString& lines)
{
    if (lines.isEmpty())
        return;
    {
        std::unique_lock lock(guard_);
        taken_.wait(lock, [this] { return outbox_.isEmpty(); });
        outbox_.swap(lines);
    }
    // Emitted after the lock is released: a slot called directly would block in takeLines() on the
    // same mutex.
    emit linesReady();
}

QString RunChannel::takeLines()
{
    QString lines;
    {
        const std::lock_guard lock(guard_);
        lines.swap(outbox_);
    }
    taken_.notify_one();
    return lines;
}

void RunChannel::finish(RunOutcome outcome)
{
    {
        const std::lock_guard lock(guard_);
        outcome_ = std::move(outcome);
    }
    emit runEnded();
}

RunOutcome RunChannel::outcome() const
{
    const std::lock_guard lock(guard_);
    return outcome_;
}

}  // namespace quarnel
