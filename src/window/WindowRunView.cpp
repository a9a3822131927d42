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
    if (!packRowRead_) {
        packRowRead_ = true;
        channel_.lastPackRead = pack_;
    }
    // A clock read costs nanoseconds, a row about a microsecond.
    const Clock::time_point now = Clock::now();
    if (!firstRowOfPack_ && pendingCount_ < largeBatch && now - lastEvents_ < eventInterval)
        return;
    firstRowOfPack_ = false;
    lastEvents_ = now;
    takeStop(channel_.stopRequested.load() || channel_.endNowRequested.load(), pack_);
    threshold_ = channel_.threshold.load();
    if (pendingCount_ >= largeBatch || now - lastHandOver_ >= handOverInterval) {
        handOver();
        lastHandOver_ = now;
    }
}

void WindowRunView::packStarted(int loopIndex)
{
    // The scan before returned: that pack was read whole (unless a stop had
    // it skipped).
    if (!stop_)
        channel_.lastPackRead = loopIndex - 1;
    // An end asked for while connecting, that the connect could not honour:
    // nothing more is read.
    takeStop(channel_.endNowRequested.load(), loopIndex - 1);
    pack_ = loopIndex;
    firstRowOfPack_ = true;
    packRowRead_ = false;
    packEnded_ = false;
    channel_.packInProgress = loopIndex;
    emit channel_.packStarted(loopIndex);
}

void WindowRunView::takeStop(bool requested, int lastPackRead)
{
    if (!requested || stop_)
        return;
    stop_ = true;
    channel_.stoppedInPack = lastPackRead;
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
