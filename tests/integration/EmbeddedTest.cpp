// The embedded engine inside the test process: it starts once per process
// and serves every later run from the same data directory, beside the
// client library of the server protocols.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/RunDriver.h"
#include "gamedb/Error.h"
#include "support/RunOnce.h"
#include "support/TestServer.h"

namespace quarnel {
namespace {

const bool serverReady = testing::useTestServer();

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
    // The embedded engine has no host: a name that resolves nowhere is ignored.
    view.host = std::string_view(protocol).starts_with("mysqld") ? "no.such.host.invalid"
                                                                 : "localhost";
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
    // The engine would create its files in a folder that is no data directory.
    const std::filesystem::path empty = ::testing::TempDir() + "quarnel-empty-datadir";
    std::filesystem::remove_all(empty);
    std::filesystem::create_directory(empty);
    EXPECT_EQ(runEmbedded(empty.string()).error,
              "The folder '" + empty.string() +
                  "' is not the data directory of a MariaDB server: it has no ibdata1. Set "
                  "DataDir in the [EmbeddedMySQL] group of the settings to such a directory.");
    EXPECT_TRUE(std::filesystem::is_empty(empty));
    std::filesystem::remove_all(empty);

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

    // The client library loads beside the embedded engine, and the server's
    // copy of the same sample gives the same report; then back again.
    if (!serverReady)
        GTEST_SKIP() << "no test server: run this test through ctest";
    const EmbeddedRun server = runEmbedded(dataDir, "mysql");
    EXPECT_EQ(server.error, "");
    EXPECT_EQ(server.lines, first.lines);
    EXPECT_EQ(runEmbedded(dataDir, "mysqld-5").lines, first.lines);
}

}  // namespace
}  // namespace quarnel
