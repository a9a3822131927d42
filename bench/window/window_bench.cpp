// quarnel-window-bench: times one run in the window against the headless
// quarnel-report on the same database and settings, measures the longest
// gap between two events the window handles during a run, and the time
// from a press of Stop to the end of the run. Run by hand (see
// run-window-bench.sh), not in CI.
//
// The gap is measured in two separate runs, with a timer that ticks every
// millisecond on the window's thread, the second with the sensor map open;
// the timed runs carry none.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "gamedb/ClientLibraries.h"
#include "run/Settings.h"
#include "support/WatchedDriver.h"
#include "window/MainWindow.h"

namespace {

using namespace quarnel;

struct Options {
    QString settingsFile;
    // The headless runs' settings: an embedded engine's database cannot be
    // open in two processes, so they may read a copy.
    QString reportSettingsFile;
    QString protocol = "mysql";
    QString host = "localhost";
    int threshold = 30;
    int repeat = 3;
    QString report;
};

// The longest gap between two ticks of a timer on the window's thread.
struct TickGaps {
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 longestGap = 0;
    long ticks = 0;

    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        ++ticks;
    }
};

// The longest wait inside one fetch (the server and the network), written
// on the run thread and read after the run.
struct FetchWaits {
    std::atomic<qint64> longest = 0;
};

testing::FetchHooks fetchWaits(FetchWaits& waits)
{
    auto clock = std::make_shared<QElapsedTimer>();
    testing::FetchHooks hooks;
    hooks.beforeFetch = [clock] { clock->start(); };
    hooks.afterFetch = [&waits, clock](bool) {
        waits.longest = std::max(waits.longest.load(), clock->nsecsElapsed());
    };
    return hooks;
}

// User plus system CPU seconds of this process or of its ended children.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One run in a fresh, shown window; returns its seconds and line count.
// `beforeGo` may set up timers that act on the window during the run.
std::pair<double, long> windowRun(const Options& options, gamedb::DriverLoader loader,
                                  const std::function<void(MainWindow&)>& beforeGo = {})
{
    MainWindow form(loadSettings(options.settingsFile.toStdString()), std::move(loader));
    form.findChild<QComboBox*>("protocolBox")->setCurrentText(options.protocol);
    form.findChild<QLineEdit*>("hostField")->setText(options.host);
    form.findChild<QSpinBox*>("thresholdField")->setValue(options.threshold);
    form.show();
    QCoreApplication::processEvents();
    if (beforeGo)
        beforeGo(form);
    QEventLoop runEnded;
    QObject::connect(&form, &MainWindow::runFinished, &runEnded, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    form.findChild<QPushButton*>("goButton")->click();
    runEnded.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return {seconds, form.findChild<QPlainTextEdit*>("outputPane")->document()->blockCount()};
}

double headlessRun(const Options& options)
{
    QProcess report;
    report.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    report.start(options.report, {"--protocol", options.protocol, "--host", options.host,
                                  "--threshold", QString::number(options.threshold),
                                  "--settings", options.reportSettingsFile});
    if (!report.waitForFinished(-1) || report.exitCode() != 0) {
        std::fprintf(stderr, "quarnel-report failed: %s\n",
                     report.readAllStandardError().constData());
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Options options;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--settings")
            options.settingsFile = args[i + 1];
        else if (args[i] == "--report-settings")
            options.reportSettingsFile = args[i + 1];
        else if (args[i] == "--protocol")
            options.protocol = args[i + 1];
        else if (args[i] == "--host")
            options.host = args[i + 1];
        else if (args[i] == "--threshold")
            options.threshold = args[i + 1].toInt();
        else if (args[i] == "--repeat")
            options.repeat = args[i + 1].toInt();
        else if (args[i] == "--report")
            options.report = args[i + 1];
    }
    if (options.settingsFile.isEmpty() || options.report.isEmpty()) {
        std::fputs("usage: quarnel-window-bench --settings FILE --report QUARNEL_REPORT"
                   " [--report-settings FILE] [--protocol P] [--host H] [--threshold N]"
                   " [--repeat R]\n",
                   stderr);
        return 2;
    }
    if (options.reportSettingsFile.isEmpty())
        options.reportSettingsFile = options.settingsFile;

    std::vector<double> window, headless, windowCpu, headlessCpu;
    long lines = 0;
    std::vector<double> pairs;
    for (int i = 0; i < options.repeat; ++i) {
        // Alternate which goes first, so that drifts of the server's speed
        // do not favour one of the two.
        const auto timeHeadless = [&] {
            const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
            headless.push_back(headlessRun(options));
            headlessCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - childrenBefore);
        };
        const auto timeWindow = [&] {
            const double selfBefore = cpuSeconds(RUSAGE_SELF);
            const auto [seconds, count] = windowRun(options, gamedb::loadClientDriver);
            windowCpu.push_back(cpuSeconds(RUSAGE_SELF) - selfBefore);
            window.push_back(seconds);
            lines = count;
        };
        if (i % 2 == 0) {
            timeHeadless();
            timeWindow();
        } else {
            timeWindow();
            timeHeadless();
        }
        pairs.push_back(window.back() / headless.back());
    }

    // The gaps: a timer that ticks every millisecond through the whole run;
    // once as the window is, once with the sensor map open beside it.
    const auto measureGaps = [&options](TickGaps& gaps, FetchWaits& waits, bool mapOpen) {
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&gaps] { gaps.tick(); });
        auto driver = testing::watchFetches(
            gamedb::loadClientDriver(options.protocol.toStdString()), fetchWaits(waits));
        windowRun(options, [driver](const std::string&) { return driver; }, [&](MainWindow& form) {
            if (mapOpen) {
                form.findChild<QPushButton*>("sensorMapButton")->click();
                QCoreApplication::processEvents();
            }
            // A window frozen from the press of Go on counts from here.
            gaps.clock.start();
            gaps.lastTick = 0;
            ticker.start(1);
        });
        gaps.tick();  // the stretch up to the end of the run counts too
    };
    TickGaps gaps, mapGaps;
    FetchWaits waits, mapWaits;
    measureGaps(gaps, waits, false);
    measureGaps(mapGaps, mapWaits, true);

    // Stop pressed halfway through a run: the time until the run has ended,
    // the rest of the game being read, the summary and the clean-up.
    QElapsedTimer sinceStop;
    const int stopAfter = static_cast<int>(median(window) * 500);
    windowRun(options, gamedb::loadClientDriver, [&](MainWindow& form) {
        QTimer::singleShot(stopAfter, &form, [&form, &sinceStop] {
            sinceStop.start();
            form.findChild<QPushButton*>("stopButton")->click();
        });
    });
    const double stopToEnd = sinceStop.isValid() ? sinceStop.nsecsElapsed() / 1e6 : -1;

    const double w = median(window), h = median(headless);
    std::printf("threshold %d, %ld pane lines, %d runs each (medians)\n", options.threshold,
                lines, options.repeat);
    std::printf("headless %.3f s, window %.3f s, window/headless %.3f (median of pairs %.3f)\n",
                h, w, w / h, median(pairs));
    std::printf("client CPU: headless %.3f s, window %.3f s\n", median(headlessCpu),
                median(windowCpu));
    std::printf("longest gap between two handled events during a run: %.1f ms (%ld ticks of 1 ms)\n",
                gaps.longestGap / 1e6, gaps.ticks);
    std::printf("  longest wait in one fetch %.1f ms\n", waits.longest / 1e6);
    std::printf("with the sensor map open: longest gap %.1f ms (%ld ticks of 1 ms), longest "
                "wait in one fetch %.1f ms\n",
                mapGaps.longestGap / 1e6, mapGaps.ticks, mapWaits.longest / 1e6);
    std::printf("Stop pressed after %d ms: run ended %.1f ms later\n", stopAfter, stopToEnd);
    return 0;
}
