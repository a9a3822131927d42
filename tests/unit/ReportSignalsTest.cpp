// quarnel-report's end on a second Ctrl-C, SIGTERM or SIGHUP while the
// connect waits: in a process of its own each, as the program ends itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/ConsoleReport.h"
#include "app/RunDriver.h"
#include "app/SignalWatcher.h"
#include "app/StatusLine.h"
#include "gamedb/Error.h"
#include "support/MemoryDriver.h"

namespace quarnel {
namespace {

// A connect that waits for an answer that never comes: for ever, as an
// embedded engine's start that cannot be cut short, or until interrupted,
// as a network connect whose socket is shut down. It writes one byte to
// `ready` once it waits.
class WaitingDriver final : public gamedb::Driver {
public:
    WaitingDriver(bool cancellable, int ready) : cancellable_(cancellable), ready_(ready) {}

    std::unique_ptr<gamedb::Session> connect(const gamedb::ConnectionParams&,
                                             gamedb::ConnectInterrupt& interrupt) override
    {
        if (cancellable_) {
            interrupt.setCanceller([this] {
                const std::lock_guard lock(guard_);
                cancelled_ = true;
                changed_.notify_all();
            });
        }
        [[maybe_unused]] const auto written = ::write(ready_, "c", 1);
        std::unique_lock lock(guard_);
        changed_.wait(lock, [this] { return cancelled_; });
        lock.unlock();
        interrupt.clearCanceller();
        throw gamedb::InterruptedError("The connect was interrupted.");
    }

private:
    bool cancellable_;
    int ready_;
    std::mutex guard_;
    std::condition_variable changed_;
    bool cancelled_ = false;
};

struct Case {
    const char* name;
    bool cancellable;
    std::vector<int> sent;
    int exitStatus;
};

// The run of quarnel-report with a connect that waits; sends `sent`
// once it does (each Ctrl-C after the one before was taken) and ends the
// process with the status that reportRun() returns, if it returns. With
// `jsonFile`, a JSON document is asked for and standard output goes there.
[[noreturn]] void runWaitingConnect(const Case& c, const char* jsonFile = nullptr)
{
    FindingsOptions options;
    if (jsonFile)
        options.format = OutputFormat::json;
    StatusLine status(stderr, false);
    // A connect that can be cut short gets all the time it may need, so
    // only the run's own end can end this process.
    SignalWatcher watcher(status, c.cancellable ? std::chrono::minutes(2)
                                                : std::chrono::milliseconds(100));
    int ready[2];
    if (::pipe(ready) != 0)
        std::abort();
    const Settings settings;
    const UserLocale locale;
    RunDriver driver(settings, locale,
                     testing::loaderFor(std::make_shared<WaitingDriver>(c.cancellable, ready[1])));
    const int output = jsonFile ? ::open(jsonFile, O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                : ::open("/dev/null", O_WRONLY);
    ConsoleView view("localhost", "mysql", 30, watcher, status, output);
    std::thread sender([&] {
        char byte;
        if (::read(ready[0], &byte, 1) != 1)
            std::abort();
        for (std::size_t i = 0; i < c.sent.size(); ++i) {
            // Two pending Ctrl-C would be taken as one.
            while (i > 0 && !watcher.stopAsked())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::kill(::getpid(), c.sent[i]);
        }
    });
    ReportFindings findings(options, "localhost", "mysql", 30);
    const int exitStatus = reportRun(driver, view, findings, locale, watcher, status);
    sender.join();
    std::fprintf(stderr, "the run ended by itself\n");
    std::fflush(stderr);
    std::_Exit(exitStatus);
}

class EndWhileConnecting : public ::testing::TestWithParam<Case> {};

TEST_P(EndWhileConnecting, SaysNothingWasReadAndEndsWithTheSignalsStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case& c = GetParam();
    // An interruptible connect ends the run the ordinary way; one that is
    // not ends the process without it.
    const std::string expected = c.cancellable
                                     ? "stopped while connecting; nothing was read\nthe run ended by itself"
                                     : "stopped while connecting; nothing was read\n$";
    EXPECT_EXIT(runWaitingConnect(c), ::testing::ExitedWithCode(c.exitStatus), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndWhileConnecting,
    ::testing::Values(Case{"SigtermWaitingForEver", false, {SIGTERM}, 143},
                      Case{"SighupWaitingForEver", false, {SIGHUP}, 129},
                      Case{"TwoCtrlCWaitingForEver", false, {SIGINT, SIGINT}, 130},
                      Case{"SigtermInterruptible", true, {SIGTERM}, 143},
                      Case{"TwoCtrlCInterruptible", true, {SIGINT, SIGINT}, 130}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndWhileConnecting, WritesAnAskedForDocumentWholeBeforeEndingAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = ::testing::TempDir() + "end-while-connecting.json";
    std::remove(file.c_str());
    EXPECT_EXIT(runWaitingConnect(Case{"json", false, {SIGTERM}, 143}, file.c_str()),
                ::testing::ExitedWithCode(143), "stopped while connecting; nothing was read\n$");
    std::ifstream in(file);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(document.find("\"packs\": [],\n"), std::string::npos) << document;
    EXPECT_TRUE(document.ends_with("\"complete\": false,\n"
                                   "  \"error\": \"stopped while connecting; nothing was read\"\n"
                                   "}\n"))
        << document;
}

}  // namespace
}  // namespace quarnel
