/*
 * Builds the line piece by piece in the caller's buffer and then hands it to the run's view, so
 * the buffer holds one line at a time.
 */
#include "NoHitLine.h"

#include "IntegerText.h"

namespace quarnel {

void appendNoHitLine(const ScanContext& run, std::string& line, std::string_view head,
                     std::int32_t gameId, const DateTime& startTime, std::int32_t total,
                     std::string_view zone)
{
    line.assign(head);
    line += ": game ";
    // Game 7 is padded with two blanks; 1234 is written whole.
    appendInteger(line, gameId, 3);
    line += " at ";
    run.locale.appendDateTime(line, startTime);
    line += ": ";
    appendInteger(line, total);
    line += " hits on the whole pack, but no hits on the ";
    line += zone;
    line += '.';
    run.view.appendLine(line);
}

}  // namespace quarnel
