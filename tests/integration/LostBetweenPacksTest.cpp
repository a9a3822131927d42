// A server that dies between two packs: the next pack's query must fail
// with the same advice as a connection lost in the middle of a result.
// This test kills its server, so it runs last on a server of its own.

#include <gtest/gtest.h>

#include "gamedb/Errors.h"
#include "run/RunDriver.h"
#include "support/RecordingView.h"
#include "support/TestPasswords.h"
#include "support/TestServer.h"

namespace quarnel {
namespace {

const bool serverReady = testing::useTestServer();

// Kills the server when the first pack has written its empty line.
class KillingView : public testing::RecordingView {
public:
    explicit KillingView(pid_t server) : server_(server) {}
    void appendLine(std::string_view line) override
    {
        RecordingView::appendLine(line);
        if (lines.size() == 1)
            testing::killAndWait(server_);
    }

private:
    pid_t server_;
};

TEST(LostConnection, ServerKilledBetweenPacksFailsTheNextQueryWithAdvice)
{
    if (!serverReady)
        GTEST_SKIP() << "no test server: run this test through ctest";
    const pid_t pid = testing::testServerPid();
    ASSERT_GT(pid, 0);

    Settings settings;
    settings.eventLog = {"vx_system", "root", testing::mariaDbPassword};
    const UserLocale locale("C");
    RunDriver driver(settings, locale);
    KillingView view(pid);
    view.thresholdValue = 999999;
    const RunOutcome outcome = driver.run(view);
    ASSERT_TRUE(outcome.error) << "the run ended without error";
    try {
        std::rethrow_exception(outcome.error);
    } catch (const gamedb::DatabaseError& error) {
        EXPECT_TRUE(error.code() == 2006 || error.code() == 2013) << error.what();
        EXPECT_NE(std::string(error.what()).find("The query failed"), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("Check that the database server is running"),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace quarnel
