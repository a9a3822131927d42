// How one run ended, as the run driver saw it: whether it read all 60 packs,
// whether and where it took a stop, how far its summary goes, and the error
// that ended it. RunDriver::run makes one per run; the programs read it for
// everything they say of the run's end (the window's status and map, the
// documents' "complete", quarnel-report's exit status) instead of working
// it out from their views.
//
// Not the operator's requests (RunView::stopRequested asks; the outcome
// says what the run did with it), and not the words any program uses for
// the end, nor an end at once that the operator asked for: the programs
// know that themselves.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "scan/NewestGame.h"

namespace quarnel {

struct RunOutcome {
    // Set once the run took a stop: the loop index it stopped in, the last
    // one it had read from (the game being read still ends); -1 when it
    // had read nothing (stopped while connecting).
    std::optional<int> stoppedInPack;
    // The last loop index the summary holds: one whose scan returned, or
    // one that a row was read from; -1 when none. Behind packInProgress
    // when that pack's query failed, or was ended, before its first row.
    int lastPackRead = -1;
    // The loop index being scanned when the run ended; -1: it ended while
    // connecting.
    int packInProgress = -1;
    // What ended the run, if anything: the connect's error, a scan's, or
    // the summary's, which replaces a scan's.
    std::exception_ptr error;
    // When asked for: the newest game in the database, read before the
    // scans; none when it has none or the run did not get that far.
    std::optional<NewestGame> newestGame;

    // All 60 packs read, with no stop and no error.
    bool complete() const { return !error && !stoppedInPack; }
    // Where reading ended: where the stop was taken, else where the error
    // came or the run ended; -1 while connecting.
    int endedInPack() const { return stoppedInPack ? *stoppedInPack : packInProgress; }
    // How many packs the summary covers, 0 to 60.
    int packsRead() const { return lastPackRead + 1; }
    // The error's message; "Unknown error" for one that has none.
    // REQUIRES: error.
    std::string errorMessage() const
    {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& thrown) {
            return thrown.what();
        } catch (...) {
            return "Unknown error";
        }
    }
};

}  // namespace quarnel
