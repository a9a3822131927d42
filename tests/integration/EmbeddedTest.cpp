// The embedded engine inside the test process: it starts once per process
// and serves every later run from the same data directory.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/RunDriver.h"
#include "gamedb/Error.h"
#include "support/RunOnce.h"

namespace quarnel {
namespace {

struct EmbeddedRun {
    std::vector<std::string> lines;
    std::string error;
};

EmbeddedRun runEmbedded(const std::string& dataDir, const char* protocol = "mysqld-5")
{
    Settings settings;
    settings.embeddedDataDir = dataDir;
    const UserLocale locale("C");
    RunDriver driver(settings, locale);
    testing::RecordingView view;
    view.protocol = protocol;
    view.host = "ignored.invalid";  // the embedded engine has no host
    EmbeddedRun run;
    run.error = testing::runOnce(driver, view);
    run.lines = view.lines;
    return run;
}

TEST(EmbeddedEngine, StartsOnceAndServesRunAfterRun)
{
    const char* dataDir = std::getenv("QUARNEL_TEST_EMBEDDED_DIR");
    if (!dataDir)
        GTEST_SKIP() << "no embedded demo database: run this test through ctest";

    EXPECT_EQ(runEmbedded("/nonexistent/quarnel").error,
              "The embedded engine's data directory '/nonexistent/quarnel' does not exist: "
              "create it, or set DataDir in the [EmbeddedMySQL] group of the settings.");

    const EmbeddedRun first = runEmbedded(dataDir, "mysqld-5");
    const EmbeddedRun second = runEmbedded(dataDir, "mysqld-4.1");
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(second.error, "");
    EXPECT_GT(first.lines.size(), 184u);
    EXPECT_EQ(first.lines, second.lines);

    const EmbeddedRun other = runEmbedded("/tmp");
    EXPECT_NE(other.error.find("already runs on the data directory"), std::string::npos)
        << other.error;
    EXPECT_TRUE(other.lines.empty());
}

}  // namespace
}  // namespace quarnel
