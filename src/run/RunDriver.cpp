#include "RunDriver.h"

#include <exception>

#include "gamedb/ClientLibraries.h"
#include "gamedb/Protocols.h"
#include "report/Findings.h"
#include "report/Summary.h"
#include "scan/EventLogScan.h"
#include "scan/HitTableScan.h"
#include "scan/NewestGame.h"
#include "scan/RunState.h"
#include "scan/StartFilter.h"

namespace quarnel {

namespace {

// Stands between the run and its view and keeps the outcome's account of
// where the run is: the pack in progress, the last one the summary holds,
// and where a stop was taken. A stop counts as taken once the run has
// seen it (stopRequested() said so), not when the view first had it.
class OutcomeRecorder final : public ForwardingView {
public:
    OutcomeRecorder(RunView& next, RunOutcome& outcome) : ForwardingView(next), outcome_(outcome)
    {
    }

    bool stopRequested() override
    {
        const bool stop = next_.stopRequested();
        if (stop && !outcome_.stoppedInPack)
            outcome_.stoppedInPack = outcome_.lastPackRead;
        return stop;
    }

    // Once per row: the row was read from the pack in progress. After a
    // stop only the game in progress is read, so this never moves past it.
    void processPendingEvents() override
    {
        outcome_.lastPackRead = outcome_.packInProgress;
        next_.processPendingEvents();
    }

    void packStarted(int loopIndex) override
    {
        // The scan before returned: that pack was read whole, unless a stop
        // had it skipped.
        if (!outcome_.stoppedInPack)
            outcome_.lastPackRead = loopIndex - 1;
        outcome_.packInProgress = loopIndex;
        next_.packStarted(loopIndex);
    }

    // The last scan returned.
    void scansReturned()
    {
        if (!outcome_.stoppedInPack)
            outcome_.lastPackRead = packCount - 1;
    }

private:
    RunOutcome& outcome_;
};

}  // namespace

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

void RunDriver::connect(const std::string& protocol, const std::string& host)
{
    const gamedb::Family family = gamedb::familyOf(protocol);
    connection_.setHostName(host);
    connection_.setProtocol(protocol);
    const ConnectionSettings& account = accountOf(settings_, family);
    connection_.setDatabase(account.database);
    connection_.setUser(account.user);
    connection_.setPassword(account.password);
    connection_.setEmbeddedDataDir(settings_.embeddedDataDir);
    connection_.setSocket(family == gamedb::Family::eventLog ? settings_.eventLogSocket : "");
    connection_.setSources(valueSources(settings_, family));
    connection_.setTimeouts(settings_.connectTimeout, settings_.readTimeout);
    connection_.connect();
}

std::optional<NewestGame> RunDriver::newestGame(const std::string& protocol,
                                                const std::string& host)
{
    const struct Disconnect {
        RunDriver& driver;
        ~Disconnect()
        {
            driver.query_.close();
            driver.connection_.disconnect();
        }
    } disconnect{*this};
    connect(protocol, host);
    return readNewestGame(query_, gamedb::familyOf(protocol));
}

RunOutcome RunDriver::run(RunView& view, const RunOptions& options)
{
    RunOutcome outcome;
    OutcomeRecorder recorder(view, outcome);
    PackLabels packLabels;
    HitTally hitTally;
    view.setRunning(true);
    view.clearStopRequest();

    // From here the clean-up always runs; an error waits until it is done.
    try {
        const std::string protocol = view.protocolText();
        const gamedb::Family family = gamedb::familyOf(protocol);
        connect(protocol, view.hostText());

        // From here the summary is printed whatever happens to the scans.
        try {
            std::string startFilter;
            ScanContext run{query_, recorder, hitTally, packLabels, locale_, options.observer};
            for (int n = 0; n < packCount; ++n) {
                recorder.packStarted(n);
                // The newest game and the first game of the window are
                // looked up as the first pack starts, where a stop or an
                // end reaches them as it reaches a scan; after a stop no
                // query runs at all.
                if (n == 0 && options.readNewestGame && !recorder.stopRequested())
                    outcome.newestGame = readNewestGame(query_, family);
                if (n == 0 && options.since && !recorder.stopRequested()) {
                    startFilter = boundedStartFilterSql(query_, family, *options.since);
                    run.startFilter = startFilter;
                }
                if (family == gamedb::Family::eventLog)
                    scanPackEvents(n, run);
                else
                    scanPackHits(n, run);
            }
            recorder.scansReturned();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        if (options.observer)
            options.observer->scansEnded(hitTally);
        // An error here replaces the scan's.
        appendSummary(family, hitTally, packLabels, locale_, recorder);
    } catch (...) {
        outcome.error = std::current_exception();
    }

    view.setRunning(false);
    query_.close();
    connection_.disconnect();
    return outcome;
}

}  // namespace quarnel
