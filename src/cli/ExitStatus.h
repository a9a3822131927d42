// quarnel-report's exit statuses, named once: the code returns these, and
// --help and the manual page (filled in at build time) print these numbers.
// Not the window's: quarnel ends with 0 or as a signal's default action says.
#pragma once

namespace quarnel {

enum ExitStatus : int {
    exitSuccess = 0,       // the whole report was written (--help, --version: their text)
    exitFailure = 1,       // the run failed, or the report could not be written
    exitBadUsage = 2,      // bad options or settings file: nothing was run
    exitDeadSensor = 3,    // under --check: the run completed and a sensor is dead
    exitWeakSensor = 4,    // under --check: the run completed, none is dead, one is weak
    exitNothingRead = 5,   // under --check: the run completed and read no game: nothing to judge
    exitHangUp = 129,      // ended by SIGHUP (128 + its number, as a shell shows it)
    exitInterrupted = 130, // stopped by Ctrl-C (SIGINT)
    exitTerminated = 143,  // ended by SIGTERM
};

}  // namespace quarnel
