// A server that dies while a result streams: the run must fail with the
// client's "lost connection" error, never take it for the end of the data.
// This test kills its own server, so it runs in a process of its own.

#include <gtest/gtest.h>

#include "gamedb/Errors.h"
#include "run/RunDriver.h"
#include "support/RecordingView.h"
#include "support/TestPasswords.h"
#include "support/TestServer.h"

namespace quarnel {
namespace {

const bool serverReady = testing::useTestServer();

TEST(LostConnection, ServerKilledMidResultFailsTheRunAfterTheSummary)
{
    if (!serverReady)
        GTEST_SKIP() << "no test server: run this test through ctest";
    const pid_t pid = testing::testServerPid();
    ASSERT_GT(pid, 0);

    Settings settings;
    settings.eventLog = {"qt_long_games", "root", testing::mariaDbPassword};
    const UserLocale locale("C");
    RunDriver driver(settings, locale);
    testing::RecordingView view;
    view.thresholdValue = 999999;  // no game lines: only the empty ones and the summary
    view.onRow = [pid](testing::RecordingView& v) {
        if (v.rowsRead == 2500)
            testing::killAndWait(pid);
    };
    const RunOutcome outcome = driver.run(view);
    ASSERT_TRUE(outcome.error) << "the run ended without error after " << view.rowsRead << " rows";
    try {
        std::rethrow_exception(outcome.error);
    } catch (const gamedb::DatabaseError& error) {
        EXPECT_EQ(error.code(), 2013) << error.what();
        EXPECT_NE(std::string(error.what()).find("Lost connection"), std::string::npos)
            << error.what();
    }
    EXPECT_LT(view.rowsRead, 1000000);
    // Pack 0's empty line, none for pack 1, then the summary.
    ASSERT_GE(view.lines.size(), 3u);
    EXPECT_EQ(view.lines[0], "");
    EXPECT_EQ(view.lines[1], "");
    EXPECT_EQ(view.lines[2],
              " Pack       Weapon   Front   LeftF  RightF   LeftR  RightR    Back   Total");
}

}  // namespace
}  // namespace quarnel
