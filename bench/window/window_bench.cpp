// quarnel-window-bench: times one run in the window against the headless
// quarnel-report on the same database and settings, and measures the
// longest gap between two event pumps while rows stream. Run by hand (see
// run-window-bench.sh), not in CI.
//
// The gap is measured in a separate run, with a zero-interval timer that
// fires at every event pump and a driver wrapper that marks when a query's
// rows start and stop streaming; the timed runs carry neither.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainForm.h"
#include "app/Settings.h"
#include "gamedb/ClientLibraries.h"
#include "support/WatchedDriver.h"

namespace {

using namespace quarnel;

struct Options {
    QString settingsFile;
    QString protocol = "mysql";
    int threshold = 30;
    int repeat = 3;
    QString report;
};

// Marks the stretches in which a query's rows stream: from its first row to
// its destruction.
struct StreamClock {
    QElapsedTimer clock;
    bool streaming = false;
    qint64 lastMark = 0;
    qint64 longestGap = 0;
    long pumps = 0;
    // Where a long gap comes from: the longest wait inside one fetch (the
    // server and the network), and the longest stretch between two fetches
    // (the scan, the batch and the event pump).
    qint64 longestFetch = 0;
    qint64 longestBetweenFetches = 0;
    qint64 lastFetchEnd = -1;

    void mark()
    {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastMark);
        lastMark = now;
    }
};

// Hooks that mark when a query's rows start and stop streaming, and where
// the time between two pumps goes.
testing::FetchHooks streamMarks(StreamClock& clock)
{
    auto fetchStart = std::make_shared<qint64>(0);
    return {
        .beforeFetch =
            [&clock, fetchStart] {
                *fetchStart = clock.clock.nsecsElapsed();
                if (clock.streaming && clock.lastFetchEnd >= 0)
                    clock.longestBetweenFetches =
                        std::max(clock.longestBetweenFetches, *fetchStart - clock.lastFetchEnd);
            },
        .afterFetch =
            [&clock, fetchStart](bool found) {
                const qint64 end = clock.clock.nsecsElapsed();
                if (clock.streaming)
                    clock.longestFetch = std::max(clock.longestFetch, end - *fetchStart);
                if (found && !clock.streaming) {
                    clock.streaming = true;
                    clock.lastMark = end;
                }
                clock.lastFetchEnd = end;
            },
        .resultClosed =
            [&clock] {
                if (clock.streaming)
                    clock.mark();
                clock.streaming = false;
                clock.lastFetchEnd = -1;
            },
    };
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
std::pair<double, long> windowRun(const Options& options, gamedb::DriverLoader loader)
{
    TForm1 form(loadSettings(options.settingsFile), std::move(loader));
    form.findChild<QComboBox*>("Protocol")->setCurrentText(options.protocol);
    form.findChild<QSpinBox*>("Threshold")->setValue(options.threshold);
    form.show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    form.findChild<QPushButton*>("btnGo")->click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return {seconds, form.findChild<QPlainTextEdit*>("Memo1")->document()->blockCount()};
}

double headlessRun(const Options& options)
{
    QProcess report;
    report.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    report.start(options.report, {"--protocol", options.protocol, "--threshold",
                                  QString::number(options.threshold), "--settings",
                                  options.settingsFile});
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
        else if (args[i] == "--protocol")
            options.protocol = args[i + 1];
        else if (args[i] == "--threshold")
            options.threshold = args[i + 1].toInt();
        else if (args[i] == "--repeat")
            options.repeat = args[i + 1].toInt();
        else if (args[i] == "--report")
            options.report = args[i + 1];
    }
    if (options.settingsFile.isEmpty() || options.report.isEmpty()) {
        std::fputs("usage: quarnel-window-bench --settings FILE --report QUARNEL_REPORT"
                   " [--protocol P] [--threshold N] [--repeat R]\n",
                   stderr);
        return 2;
    }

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

    StreamClock clock;
    clock.clock.start();
    QTimer pumpProbe;
    QObject::connect(&pumpProbe, &QTimer::timeout, [&clock] {
        ++clock.pumps;
        if (clock.streaming)
            clock.mark();
    });
    pumpProbe.start(0);
    auto driver = testing::watchFetches(
        gamedb::loadClientDriver(options.protocol.toStdString()), streamMarks(clock));
    windowRun(options, [driver](const std::string&) { return driver; });
    pumpProbe.stop();

    const double w = median(window), h = median(headless);
    std::printf("threshold %d, %ld pane lines, %d runs each (medians)\n", options.threshold,
                lines, options.repeat);
    std::printf("headless %.3f s, window %.3f s, window/headless %.3f (median of pairs %.3f)\n",
                h, w, w / h, median(pairs));
    std::printf("client CPU: headless %.3f s, window %.3f s\n", median(headlessCpu),
                median(windowCpu));
    std::printf("longest gap between event pumps while rows stream: %.1f ms (%ld pumps)\n",
                clock.longestGap / 1e6, clock.pumps);
    std::printf("  longest wait in one fetch %.1f ms, longest stretch between fetches %.1f ms\n",
                clock.longestFetch / 1e6, clock.longestBetweenFetches / 1e6);
    return 0;
}
