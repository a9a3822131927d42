#include "RunDriver.h"

#include <exception>

#include "gamedb/ClientLibraries.h"
#include "report/Findings.h"
#include "report/Summary.h"
#include "scan/RunState.h"
#include "scan/ScanPackEvents.h"
#include "scan/ScanPackHits.h"
#include "scan/StartFilter.h"

namespace quarnel {

RunDriver::RunDriver(Settings settings, const UserLocale& locale)
    : RunDriver(std::move(settings), locale, &gamedb::loadClientDriver)
{
}

RunDriver::RunDriver(Settings settings, const UserLocale& locale, gamedb::DriverLoader loader)
    : settings_(std::move(settings)), locale_(locale), ZConnection1(std::move(loader))
{
}

bool RunDriver::usesEventLog(const std::string& protocol)
{
    return protocol.find("mysql") != std::string::npos;
}

RunDescription RunDriver::describeRun(std::string protocol, std::string host,
                                      std::int32_t threshold, std::int32_t deadAfter,
                                      std::int32_t weakBelow)
{
    RunDescription run;
    run.eventLog = usesEventLog(protocol);
    run.protocol = std::move(protocol);
    run.host = std::move(host);
    run.threshold = threshold;
    run.deadAfter = deadAfter;
    run.weakBelow = weakBelow;
    return run;
}

void RunDriver::btnGoClick(RunView& view, const RunOptions& options)
{
    if (running_)
        return;
    running_ = true;
    const struct Ended {
        bool& running;
        ~Ended() { running = false; }
    } ended{running_};

    PackLabels packLabels;
    HitTally hitTally;
    view.setBusy(true);
    view.clearStopRequest();

    // From here the clean-up always runs; an error waits until it is done.
    std::exception_ptr failure;
    try {
        const bool useEventLog = usesEventLog(view.protocolText());
        ZConnection1.setHostName(view.hostText());
        ZConnection1.setHostField(settings_.hostField);
        ZConnection1.setProtocol(view.protocolText());
        const ConnectionSettings& family =
            useEventLog ? settings_.EventLogSettings : settings_.HitTableSettings;
        ZConnection1.setDatabase(family.Database);
        ZConnection1.setUser(family.User);
        ZConnection1.setPassword(family.Password);
        ZConnection1.setEmbeddedDataDir(settings_.embeddedDataDir);
        ZConnection1.setSettingsSource(settings_.source);
        ZConnection1.setTimeouts(settings_.connectTimeout, settings_.readTimeout);
        ZConnection1.connect();

        // From here the summary is printed whatever happens to the scans.
        try {
            std::string startFilter;
            ScanContext run{ZReadOnlyQuery1, view, hitTally, packLabels, locale_, options.observer};
            for (int n = 0; n < packCount; ++n) {
                view.packStarted(n);
                // The first game of the window is looked up as the first
                // pack starts, where a stop or an end reaches it as it
                // reaches a scan; after a stop no query runs at all.
                if (n == 0 && options.since && !view.stopRequested()) {
                    startFilter = boundedStartFilterSql(ZReadOnlyQuery1, useEventLog, *options.since);
                    run.startFilter = startFilter;
                }
                if (useEventLog)
                    ScanPackEvents(n, run);
                else
                    ScanPackHits(n, run);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (options.observer)
            options.observer->scansEnded(hitTally);
        // An error here replaces the scan's.
        PrintSummary(useEventLog, hitTally, packLabels, locale_, view);
    } catch (...) {
        failure = std::current_exception();
    }

    view.setBusy(false);
    ZReadOnlyQuery1.close();
    ZConnection1.disconnect();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace quarnel
