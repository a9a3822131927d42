#include "WindowRunView.h"

namespace quarnel {

WindowRunView::WindowRunView(RunChannel& channel, std::string host, std::string protocol)
    : channel_(channel), host_(std::move(host)), protocol_(std::move(protocol)),
      threshold_(channel.threshold.load()), lastEvents_(Clock::now()), lastHandOver_(lastEvents_)
{
}

void WindowRunView::appendLine(std::string_view line)
{
    pending_ += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    pending_ += u'\n';
    ++pendingCount_;
    // A pack's lines end with its first empty line (the summary's empty
    // lines, or the one after a pack that failed, only hand over early).
    if (line.empty() && pack_ >= 0 && !packEnded_) {
        packEnded_ = true;
        handOver();
        lastHandOver_ = Clock::now();
    }
}

void WindowRunView::processPendingEvents()
{
    // A clock read costs nanoseconds, a row about a microsecond.
    const Clock::time_point now = Clock::now();
    if (!firstRowOfPack_ && pendingCount_ < largeBatch && now - lastEvents_ < eventInterval)
        return;
    firstRowOfPack_ = false;
    lastEvents_ = now;
    stopSeen_ = stopSeen_ || channel_.stopRequested.load() || channel_.endNowRequested.load();
    threshold_ = channel_.threshold.load();
    if (pendingCount_ >= largeBatch || now - lastHandOver_ >= handOverInterval) {
        handOver();
        lastHandOver_ = now;
    }
}

void WindowRunView::packStarted(int loopIndex)
{
    // An end asked for while connecting, that the connect could not honour:
    // nothing more is read.
    stopSeen_ = stopSeen_ || channel_.endNowRequested.load();
    pack_ = loopIndex;
    firstRowOfPack_ = true;
    packEnded_ = false;
    channel_.packInProgress = loopIndex;
    emit channel_.packStarted(loopIndex);
}

void WindowRunView::setRunning(bool running)
{
    if (!running)
        handOver();
}

void WindowRunView::handOver()
{
    if (pendingCount_ == 0)
        return;
    channel_.handOver(pending_);
    pendingCount_ = 0;
}

}  // namespace quarnel
