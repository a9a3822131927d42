// The run driver: one press of Go turned into one complete run. It connects
// with the family's settings, scans the 60 packs, prints the summary,
// always hands the view and the connection back in their resting state,
// and says how the run ended (RunOutcome.h).
// It knows its surroundings only through RunView, so the window, the
// headless command and the tests all drive the same code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "RunOptions.h"
#include "RunOutcome.h"
#include "Settings.h"
#include "gamedb/Connection.h"
#include "gamedb/ReadOnlyQuery.h"
#include "scan/NewestGame.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

struct RunDescription;  // report/Findings.h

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

    // One run, and how it ended. An error that ends it is the outcome's,
    // given back after the clean-up; once connected, the summary is printed
    // first. An error in the summary replaces the scan's error. Only what
    // the view throws as the run starts or ends (setRunning,
    // clearStopRequest) leaves as an exception.
    // REQUIRES: no run of this driver is going (runs are one at a time, on
    // one thread).
    RunOutcome run(RunView& view, const RunOptions& options = {});

    // Connects as a run on `protocol` and `host` does, reads the newest game
    // of the family's games table (nothing when it holds none) and
    // disconnects: the test that the settings reach the arena's database
    // and that its system still writes it. Throws what the connect or the
    // query throws. REQUIRES: as run().
    std::optional<NewestGame> newestGame(const std::string& protocol,
                                         const std::string& host);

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
    // Connects with the settings of `protocol`'s family.
    void connect(const std::string& protocol, const std::string& host);

    Settings settings_;
    const UserLocale& locale_;
    gamedb::Connection connection_;
    gamedb::ReadOnlyQuery query_{connection_};
};

}  // namespace quarnel
