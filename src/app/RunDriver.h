// The run driver: one press of Go turned into one complete run. It connects
// with the family's settings, scans the 60 packs, prints the summary and
// always hands the view and the connection back in their resting state.
// It knows its surroundings only through RunView, so the window, the
// headless command and the tests all drive the same code.
#pragma once

#include "Settings.h"
#include "gamedb/Connection.h"
#include "gamedb/ReadOnlyQuery.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

class RunDriver {
public:
    // The default connection loads the vendors' client libraries.
    RunDriver(Settings settings, const UserLocale& locale);
    RunDriver(Settings settings, const UserLocale& locale, gamedb::DriverLoader loader);
    RunDriver(const RunDriver&) = delete;
    RunDriver& operator=(const RunDriver&) = delete;

    // One run. An error that ends it leaves after the clean-up; once
    // connected, the summary is printed first. An error in the summary
    // replaces the scan's error.
    void btnGoClick(RunView& view);

    // Whether "mysql" occurs in the protocol text: the event-log family.
    static bool usesEventLog(const std::string& protocol);

private:
    Settings settings_;
    const UserLocale& locale_;
    gamedb::Connection ZConnection1;
    gamedb::ReadOnlyQuery ZReadOnlyQuery1{ZConnection1};
};

}  // namespace quarnel
