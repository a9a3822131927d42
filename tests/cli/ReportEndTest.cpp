// quarnel-report's end when something unexpected fails after the run, as
// the digest or the findings document is written: in a process of its own
// each, as the program ends itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "ReportProcess.h"
#include "cli/ConsoleReport.h"
#include "cli/SignalWatcher.h"
#include "cli/StatusLine.h"
#include "run/RunDriver.h"
#include "scan/EventLogScan.h"
#include "support/MemoryDriver.h"
#include "support/WatchedDriver.h"

namespace {

// Allocations on this thread that are to fail, as when memory runs out.
thread_local int failingAllocations = 0;

}  // namespace

void* operator new(std::size_t size)
{
    if (failingAllocations > 0) {
        --failingAllocations;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

namespace quarnel {
namespace {

struct EndCase {
    const char* name;
    OutputFormat format;
    bool digest;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string outputFile(const EndCase& c, bool failing)
{
    return ::testing::TempDir() + "report-end-" + c.name + (failing ? "-failing" : "") + ".out";
}

std::string contents(const std::string& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A whole run of 60 packs, each with a dead sensor, written to
// outputFile(). With `failing`, the first allocation after the connection
// has closed fails: the summary is printed by then, and the digest or the
// document is what comes next. Ends the process with the status that
// reportRun() returns.
[[noreturn]] void runFailingAsItEnds(const EndCase& c, bool failing)
{
    StatusLine status(stderr, false);
    SignalWatcher watcher(status);
    auto memory = std::make_shared<testing::MemoryDriver>();
    testing::addOneSidedGames(*memory);
    testing::FetchHooks hooks;
    if (failing)
        hooks.sessionClosed = [] { failingAllocations = 1; };
    const Settings settings;
    const UserLocale locale;
    RunDriver driver(settings, locale,
                     testing::loaderFor(testing::watchFetches(memory, std::move(hooks))));
    ConsoleView view("localhost", "mysql", 30, watcher, status,
                     ::open(outputFile(c, failing).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    FindingsOptions options;
    options.format = c.format;
    options.digest = c.digest;
    options.deadAfter = 1;
    ReportFindings findings(options, "localhost", "mysql", 30);
    const int exitStatus = reportRun(driver, view, findings, locale, watcher, status);
    testing::endAfterTheRun(exitStatus);
}

class FailureAsTheRunEnds : public ::testing::TestWithParam<EndCase> {};

// The reason is told once, by the run itself, as the last line on stderr,
// and the run ends as a failure. A text report keeps every line printed
// before the digest failed; a document is never written in part.
TEST_P(FailureAsTheRunEnds, IsToldOnceAndLeavesNoCutOutput)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const EndCase& c = GetParam();
    EXPECT_EXIT(runFailingAsItEnds(c, true), ::testing::ExitedWithCode(1),
                "^quarnel-report: std::bad_alloc\nthe run ended by itself\n$");
    const std::string written = contents(outputFile(c, true));
    if (c.format != OutputFormat::text) {
        EXPECT_EQ(written, "") << c.name;
        return;
    }
    // The same run without the digest: all that came before it.
    const EndCase withoutDigest{c.name, c.format, false};
    EXPECT_EXIT(runFailingAsItEnds(withoutDigest, false), ::testing::ExitedWithCode(0),
                "^the run ended by itself\n$");
    const std::string report = contents(outputFile(withoutDigest, false));
    // Down to the percentages table, the summary's last, which the digest follows.
    EXPECT_NE(report.find("46.7%"), std::string::npos) << report;
    EXPECT_EQ(written, report);
}

INSTANTIATE_TEST_SUITE_P(Ends, FailureAsTheRunEnds,
                         ::testing::Values(EndCase{"TextDigest", OutputFormat::text, true},
                                           EndCase{"Json", OutputFormat::json, false},
                                           EndCase{"Csv", OutputFormat::csv, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarnel
