/*
 * Keeps a copy of the report's lines and each pack's first line number while passing the calls on
 * to the next view.
 */
#include "ReportTranscript.h"

#include <utility>

#include "scan/FamilyLayout.h"

namespace quarnel {

ReportTranscript::ReportTranscript(RunView& next, gamedb::Family family,
                                   std::function<void()> atEventPoint,
                                   std::function<void()> atPackStart)
    : ForwardingView(next),
      family_(family),
      atEventPoint_(std::move(atEventPoint)),
      atPackStart_(std::move(atPackStart))
{
}

void ReportTranscript::appendLine(std::string_view line)
{
    text_.append(line);
    text_.push_back('\n');
    ++lines_;
    next_.appendLine(line);
}

void ReportTranscript::processPendingEvents()
{
    next_.processPendingEvents();
    atEventPoint_();
}

void ReportTranscript::packStarted(int loopIndex)
{
    const int packId = layoutOf(family_).packIdAt(loopIndex);
    // The count of lines written so far is also the zero-based number of the pack's first line:
    // after 12 lines it is 12.
    packStarts_.push_back({packId, lines_});
    next_.packStarted(loopIndex);
    if (atPackStart_)
        atPackStart_();
}

}  // namespace quarnel
