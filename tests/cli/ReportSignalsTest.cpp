// quarnel-report's end on a second Ctrl-C, SIGTERM or SIGHUP while the
// connect waits, while a scan waits and after the run: in a process of its
// own each, as the program ends itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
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

#include "ReportProcess.h"
#include "cli/ConsoleReport.h"
#include "cli/SignalWatcher.h"
#include "cli/StatusLine.h"
#include "gamedb/Errors.h"
#include "run/RunDriver.h"
#include "scan/EventLogScan.h"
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

// With `jsonFile`, a JSON document (the plugin's line with `plugin`) is
// asked for and standard output goes there; without, the text report goes
// to /dev/null.
FindingsOptions optionsFor(const char* jsonFile, bool plugin = false)
{
    FindingsOptions options;
    if (jsonFile && !plugin)
        options.format = OutputFormat::json;
    options.plugin = plugin;
    return options;
}

int outputFor(const char* jsonFile)
{
    return jsonFile ? ::open(jsonFile, O_WRONLY | O_CREAT | O_TRUNC, 0600)
                    : ::open("/dev/null", O_WRONLY);
}

// The whole of `file`.
std::string contents(const std::string& file)
{
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The run of quarnel-report with a connect that waits; sends `sent`
// once it does (each Ctrl-C after the one before was taken) and ends the
// process with the status that reportRun() returns, if it returns. With
// `jsonFile` and `plugin`, as optionsFor() says.
[[noreturn]] void runWaitingConnect(const Case& c, const char* jsonFile = nullptr,
                                    bool plugin = false)
{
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
    ConsoleView view("localhost", "mysql", 30, watcher, status, outputFor(jsonFile));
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
    ReportFindings findings(optionsFor(jsonFile, plugin), "localhost", "mysql", 30);
    const int exitStatus = reportRun(driver, view, findings, locale, watcher, status);
    sender.join();
    testing::endAfterTheRun(exitStatus);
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
    const std::string document = contents(file);
    EXPECT_NE(document.find("\"packs\": [],\n"), std::string::npos) << document;
    EXPECT_TRUE(document.ends_with("\"complete\": false,\n"
                                   "  \"error\": \"stopped while connecting; nothing was read\"\n"
                                   "}\n"))
        << document;
}

// A monitoring system reads any other status than its four as the plugin's
// own fault.
TEST(EndWhileConnecting, UnderPluginWritesItsLineAndEndsUnknownAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = ::testing::TempDir() + "end-while-connecting.plugin";
    std::remove(file.c_str());
    EXPECT_EXIT(runWaitingConnect(Case{"plugin", false, {SIGTERM}, 3}, file.c_str(), true),
                ::testing::ExitedWithCode(3), "stopped while connecting; nothing was read\n$");
    std::ifstream in(file);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(line, "QUARNEL UNKNOWN - stopped while connecting: nothing was read | games=0;;;0\n");
}

// A scan whose first fetch waits until its session has been interrupted
// `interruptsToEnd` times, then fails as an interrupted call does. Half a
// minute without them ends it too, so that a run that never asks cannot
// hang the test.
class WaitingScanDriver final : public gamedb::Driver {
public:
    explicit WaitingScanDriver(int interruptsToEnd) : interruptsToEnd_(interruptsToEnd) {}

    std::unique_ptr<gamedb::Session> connect(const gamedb::ConnectionParams&,
                                             gamedb::ConnectInterrupt&) override
    {
        return std::make_unique<WaitingSession>(*this);
    }

private:
    class WaitingCursor final : public gamedb::Cursor {
    public:
        explicit WaitingCursor(WaitingScanDriver& driver) : driver_(driver) {}
        int columnCount() const override { return 5; }
        std::string_view columnName(int column) const override
        {
            static constexpr std::string_view names[] = {"Game_ID", "Player_ID", "Event_Type",
                                                         "Start_Time", "Description"};
            return names[column];
        }
        bool fetch() override
        {
            std::unique_lock lock(driver_.guard_);
            driver_.changed_.wait_for(lock, std::chrono::seconds(30), [this] {
                return driver_.interrupts_ >= driver_.interruptsToEnd_;
            });
            throw gamedb::InterruptedError("The query was interrupted.");
        }
        std::int32_t integer(int) const override { return 0; }
        std::string_view text(int) const override { return {}; }
        DateTime dateTime(int) const override { return {}; }
        bool isNull(int) const override { return false; }

    private:
        WaitingScanDriver& driver_;
    };

    class WaitingSession final : public gamedb::Session {
    public:
        explicit WaitingSession(WaitingScanDriver& driver) : driver_(driver) {}
        std::unique_ptr<gamedb::Cursor> openCursor(const std::string&) override
        {
            return std::make_unique<WaitingCursor>(driver_);
        }
        void interrupt() noexcept override
        {
            const std::lock_guard lock(driver_.guard_);
            ++driver_.interrupts_;
            driver_.changed_.notify_all();
        }

    private:
        WaitingScanDriver& driver_;
    };

    const int interruptsToEnd_;
    std::mutex guard_;
    std::condition_variable changed_;
    int interrupts_ = 0;
};

struct SignalPair {
    const char* name;
    int first;
    int second;
    // Interrupts of the scan's call that the two signals make.
    int interrupts;
    int exitStatus;
    const char* stderrText;
};

void PrintTo(const SignalPair& c, std::ostream* out)
{
    *out << c.name;
}

// A run whose scan waits; sends `first`, and `second` once the watcher has
// taken the first. Ends the process with the status reportRun() returns.
// With `jsonFile`, as optionsFor() says.
[[noreturn]] void runWaitingScan(const SignalPair& c, const char* jsonFile = nullptr)
{
    StatusLine status(stderr, false);
    SignalWatcher watcher(status);
    const Settings settings;
    const UserLocale locale;
    RunDriver driver(settings, locale,
                     testing::loaderFor(std::make_shared<WaitingScanDriver>(c.interrupts)));
    ConsoleView view("localhost", "mysql", 30, watcher, status, outputFor(jsonFile));
    std::thread sender([&] {
        while (!watcher.scanned())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(::getpid(), c.first);
        while (!watcher.stopAsked())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(::getpid(), c.second);
    });
    ReportFindings findings(optionsFor(jsonFile), "localhost", "mysql", 30);
    const int exitStatus = reportRun(driver, view, findings, locale, watcher, status);
    sender.join();
    testing::endAfterTheRun(exitStatus);
}

class TwoSignalsWhileReading : public ::testing::TestWithParam<SignalPair> {};

// The first signal that ends or stops the run decides its status; a Ctrl-C
// after SIGTERM or SIGHUP only ends it now, and says nothing of a Stop.
TEST_P(TwoSignalsWhileReading, TheFirstDecidesTheStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SignalPair& c = GetParam();
    EXPECT_EXIT(runWaitingScan(c), ::testing::ExitedWithCode(c.exitStatus), c.stderrText);
}

constexpr const char* endedNowText =
    "quarnel-report: stopped at once; the summary counts what was read up to then\n"
    "the run ended by itself\n$";

INSTANTIATE_TEST_SUITE_P(
    Signals, TwoSignalsWhileReading,
    ::testing::Values(
        SignalPair{"SighupThenCtrlC", SIGHUP, SIGINT, 2, 129, endedNowText},
        SignalPair{"SigtermThenCtrlC", SIGTERM, SIGINT, 2, 143, endedNowText},
        SignalPair{"SigtermThenSighup", SIGTERM, SIGHUP, 2, 143, endedNowText},
        SignalPair{"CtrlCThenSigterm", SIGINT, SIGTERM, 1, 130,
                   "stopping after the game being read; press Ctrl-C again to stop now.\n"
                   "quarnel-report: stopped at once; the summary counts"}),
    [](const auto& info) { return std::string(info.param.name); });

// A document has no summary: the words for a run ended at once while
// reading say what it holds, in its error and as the last line on stderr.
TEST(TwoSignalsWhileReading, ADocumentEndedAtOnceSaysWhatItHolds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = ::testing::TempDir() + "ended-while-reading.json";
    std::remove(file.c_str());
    EXPECT_EXIT(runWaitingScan(SignalPair{"json", SIGTERM, SIGINT, 2, 143, ""}, file.c_str()),
                ::testing::ExitedWithCode(143),
                "quarnel-report: stopped at once; the document holds what was read up to then\n"
                "the run ended by itself\n$");
    const std::string document = contents(file);
    EXPECT_TRUE(document.ends_with(
        "\"complete\": false,\n"
        "  \"error\": \"stopped at once; the document holds what was read up to then\"\n"
        "}\n"))
        << document;
}

struct LateSignal {
    const char* name;
    std::vector<int> sent;
    bool check;
    int exitStatus;
};

void PrintTo(const LateSignal& c, std::ostream* out)
{
    *out << c.name;
}

// A whole run of 60 packs, each with a silent sensor, one dead, whose JSON
// document (one block of lines, written once the run is over) meets a pipe
// that holds only part of it. As soon as its first bytes come through, `sent`
// arrive (each after the one before was taken), then the pipe is read to
// its end; the document goes to stderr, behind the status lines.
[[noreturn]] void runEndingInAFullPipe(const LateSignal& c)
{
    int statusPipe[2];
    int output[2];
    if (::pipe(statusPipe) != 0 || ::pipe(output) != 0)
        std::abort();
    ::fcntl(output[1], F_SETPIPE_SZ, 4096);
    FILE* statusOut = ::fdopen(statusPipe[1], "w");
    std::setvbuf(statusOut, nullptr, _IONBF, 0);
    StatusLine status(statusOut, false);
    SignalWatcher watcher(status);
    auto memory = std::make_shared<testing::MemoryDriver>();
    testing::addOneSidedGames(*memory);
    const Settings settings;
    const UserLocale locale;
    RunDriver driver(settings, locale, testing::loaderFor(memory));
    ConsoleView view("localhost", "mysql", 30, watcher, status, output[1]);
    std::string document;
    std::string said;
    std::thread sender([&] {
        pollfd ready{output[0], POLLIN, 0};
        ::poll(&ready, 1, 30000);
        for (const int signal : c.sent) {
            ::kill(::getpid(), signal);
            // Taken once it is no longer pending; the watcher then says
            // something of a Ctrl-C, and nothing of the others.
            for (int i = 0; i < 30000; ++i) {
                sigset_t pending;
                sigpending(&pending);
                if (!sigismember(&pending, signal))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // A last Ctrl-C whose words show that all before it were taken.
        ::kill(::getpid(), SIGINT);
        char byte;
        while (::read(statusPipe[0], &byte, 1) == 1 && byte != '\n')
            said += byte;
        char block[4096];
        ssize_t n;
        while ((n = ::read(output[0], block, sizeof block)) > 0)
            document.append(block, static_cast<std::size_t>(n));
    });
    FindingsOptions options;
    options.format = OutputFormat::json;
    options.check = c.check;
    options.deadAfter = 1;
    ReportFindings findings(options, "localhost", "mysql", 30);
    findings.setDeadAfter(1);
    const int exitStatus = reportRun(driver, view, findings, locale, watcher, status);
    ::close(output[1]);
    sender.join();
    std::fprintf(stderr, "%s\n%s", said.c_str(), document.c_str());
    std::fflush(stderr);
    std::_Exit(exitStatus);
}

class SignalAfterTheRun : public ::testing::TestWithParam<LateSignal> {};

// Once the run is over, a signal changes neither the document nor the
// status: they say the same, and a dead sensor still gives 3 under --check.
TEST_P(SignalAfterTheRun, StatusAndDocumentAgree)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const LateSignal& c = GetParam();
    EXPECT_EXIT(runEndingInAFullPipe(c), ::testing::ExitedWithCode(c.exitStatus),
                "^quarnel-report: the run is over; its last lines are being written.\n"
                "\\{\n(.*\n)*  \"complete\": true,\n  \"error\": null\n\\}\n$");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAfterTheRun,
                         ::testing::Values(LateSignal{"CtrlC", {}, false, 0},
                                           LateSignal{"SigtermUnderCheck", {SIGTERM}, true, 3},
                                           LateSignal{"SighupThenCtrlC", {SIGHUP}, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarnel
