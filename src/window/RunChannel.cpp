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

void RunChannel::finish(std::exception_ptr failure)
{
    {
        const std::lock_guard lock(guard_);
        failure_ = std::move(failure);
    }
    emit runEnded();
}

std::exception_ptr RunChannel::failure() const
{
    const std::lock_guard lock(guard_);
    return failure_;
}

}  // namespace quarnel
