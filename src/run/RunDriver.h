// The run driver: one press of Go turned into one complete run. It connects
// with the family's settings, scans the 60 packs, prints the summary and
// always hands the view and the connection back in their resting state.
// It knows its surroundings only through RunView, so the window, the
// headless command and the tests all drive the same code.
#pragma once

#include <optional>

#include "Settings.h"
#include "gamedb/Connection.h"
#include "gamedb/ReadOnlyQuery.h"
#include "scan/GameObserver.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

struct RunDescription;  // report/Findings.h

// What a run may do besides the report; the defaults change nothing. Not the
// connection (Settings) nor what the operator changes during a run (RunView).
struct RunOptions {
    // Hears of every pack and game walked, and of the tally at the end.
    GameObserver* observer = nullptr;
    // Only games that start at or after it are read.
    std::optional<DateTime> since;
};

class RunDriver {
public:
    // The default connection loads the vendors' client libraries.
    // REQUIRES: `locale` outlives the driver (hence no temporaries).
    RunDriver(Settings settings, const UserLocale& locale);
    RunDriver(Settings settings, const UserLocale& locale, gamedb::DriverLoader loader);
    RunDriver(Settings, const UserLocale&&) = delete;
    RunDriver(Settings, const UserLocale&&, gamedb::DriverLoader) = delete;
    RunDriver(const RunDriver&) = delete;
    RunDriver& operator=(const RunDriver&) = delete;

    // One run. An error that ends it leaves after the clean-up; once
    // connected, the summary is printed first. An error in the summary
    // replaces the scan's error. A call made while a run is going (through
    // the view's event handling) does nothing.
    void run(RunView& view, const RunOptions& options = {});

    // Makes the database call a run waits on fail at once, and every later
    // one of that run: the run then ends with its summary. For another
    // thread, such as one that watches signals.
    void interrupt() { connection_.interrupt(); }

    // What the documents say of a run about to start on `protocol`: its
    // family, and the rest as given; not yet how it ended.
    static RunDescription describeRun(std::string protocol, std::string host,
                                      std::int32_t threshold, std::int32_t deadAfter,
                                      std::int32_t weakBelow);

private:
    Settings settings_;
    const UserLocale& locale_;
    bool running_ = false;
    gamedb::Connection connection_;
    gamedb::ReadOnlyQuery query_{connection_};
};

}  // namespace quarnel
