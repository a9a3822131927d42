#include "RunDriver.h"

#include <exception>

#include "gamedb/ClientLibraries.h"
#include "gamedb/Protocols.h"
#include "report/Findings.h"
#include "report/Summary.h"
#include "scan/EventLogScan.h"
#include "scan/HitTableScan.h"
#include "scan/RunState.h"
#include "scan/StartFilter.h"

namespace quarnel {

RunDriver::RunDriver(Settings settings, const UserLocale& locale)
    : RunDriver(std::move(settings), locale, &gamedb::loadClientDriver)
{
}

RunDriver::RunDriver(Settings settings, const UserLocale& locale, gamedb::DriverLoader loader)
    : settings_(std::move(settings)), locale_(locale), connection_(std::move(loader))
{
}

RunDescription RunDriver::describeRun(std::string protocol, std::string host,
                                      std::int32_t threshold, std::int32_t deadAfter,
                                      std::int32_t weakBelow)
{
    RunDescription run;
    run.family = gamedb::familyOf(protocol);
    run.protocol = std::move(protocol);
    run.host = std::move(host);
    run.threshold = threshold;
    run.deadAfter = deadAfter;
    run.weakBelow = weakBelow;
    return run;
}

void RunDriver::run(RunView& view, const RunOptions& options)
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
    view.setRunning(true);
    view.clearStopRequest();

    // From here the clean-up always runs; an error waits until it is done.
    std::exception_ptr failure;
    try {
        const gamedb::Family family = gamedb::familyOf(view.protocolText());
        connection_.setHostName(view.hostText());
        connection_.setProtocol(view.protocolText());
        const ConnectionSettings& account = accountOf(settings_, family);
        connection_.setDatabase(account.database);
        connection_.setUser(account.user);
        connection_.setPassword(account.password);
        connection_.setEmbeddedDataDir(settings_.embeddedDataDir);
        connection_.setSources(valueSources(settings_, family));
        connection_.setTimeouts(settings_.connectTimeout, settings_.readTimeout);
        connection_.connect();

        // From here the summary is printed whatever happens to the scans.
        try {
            std::string startFilter;
            ScanContext run{query_, view, hitTally, packLabels, locale_, options.observer};
            for (int n = 0; n < packCount; ++n) {
                view.packStarted(n);
                // The first game of the window is looked up as the first
                // pack starts, where a stop or an end reaches it as it
                // reaches a scan; after a stop no query runs at all.
                if (n == 0 && options.since && !view.stopRequested()) {
                    startFilter = boundedStartFilterSql(query_, family, *options.since);
                    run.startFilter = startFilter;
                }
                if (family == gamedb::Family::eventLog)
                    scanPackEvents(n, run);
                else
                    scanPackHits(n, run);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (options.observer)
            options.observer->scansEnded(hitTally);
        // An error here replaces the scan's.
        appendSummary(family, hitTally, packLabels, locale_, view);
    } catch (...) {
        failure = std::current_exception();
    }

    view.setRunning(false);
    query_.close();
    connection_.disconnect();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace quarnel
