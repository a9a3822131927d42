// The embedded engine inside the test process: it starts once per process
// and serves every later run from the same data directory, beside the
// client library of the server protocols.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "base/Error.h"
#include "run/RunDriver.h"
#include "support/RunOnce.h"
#include "support/TestServer.h"

namespace quarnel {
namespace {

const bool serverReady = testing::useTestServer();

struct EmbeddedRun {
    std::vector<std::string> lines;
    std::string error;
};

EmbeddedRun runEmbedded(const std::string& dataDir, const char* protocol = "mysqld-5",
                        const std::string& settingsFile = "")
{
    Settings settings;
    settings.embeddedDataDir = dataDir;
    settings.source = settingsFile;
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

// This test program again, as a second program on `dataDir`: the error
// of its run.
std::string secondProgramError(const std::string& dataDir)
{
    const std::string command = "QUARNEL_TEST_SECOND_PROGRAM='" + dataDir +
                                "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=EmbeddedSecondProgram.* 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return "cannot start the second program";
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, child))
        output += buffer;
    pclose(child);
    static constexpr std::string_view marker = "second program: ";
    const auto at = output.find(marker);
    if (at == std::string::npos)
        return "no error from the second program: " + output;
    return output.substr(at + marker.size(), output.find('\n', at) - at - marker.size());
}

TEST(EmbeddedSecondProgram, TellsItsError)
{
    const char* dataDir = std::getenv("QUARNEL_TEST_SECOND_PROGRAM");
    if (!dataDir)
        GTEST_SKIP() << "started by EmbeddedEngine.StartsOnceAndServesRunAfterRun";
    std::cout << "second program: " << runEmbedded(dataDir).error << std::endl;
}

TEST(EmbeddedEngine, StartsOnceAndServesRunAfterRun)
{
    const char* dataDir = std::getenv("QUARNEL_TEST_EMBEDDED_DIR");
    if (!dataDir)
        GTEST_SKIP() << "no embedded demo database: run this test through ctest";

    EXPECT_EQ(runEmbedded("/nonexistent/quarnel").error,
              "The embedded engine's data directory '/nonexistent/quarnel' does not exist: "
              "create it, or set DataDir in the [EmbeddedMySQL] group of the settings file "
              "(none was read: the factory values apply).");
    EXPECT_EQ(runEmbedded("/nonexistent/quarnel", "mysqld-5", "/home/op/.config/Quarnel/Quarnel.conf")
                  .error,
              "The embedded engine's data directory '/nonexistent/quarnel' does not exist: "
              "create it, or set DataDir in the [EmbeddedMySQL] group of the settings file "
              "'/home/op/.config/Quarnel/Quarnel.conf'.");
    // The engine would create its files in a folder that is no data directory.
    const std::filesystem::path empty = ::testing::TempDir() + "quarnel-empty-datadir";
    std::filesystem::remove_all(empty);
    std::filesystem::create_directory(empty);
    EXPECT_EQ(runEmbedded(empty.string(), "mysqld-5", "/etc/quarnel.conf").error,
              "The folder '" + empty.string() +
                  "' is not the data directory of a MariaDB server: it has no ibdata1. Set "
                  "DataDir in the [EmbeddedMySQL] group of the settings file '/etc/quarnel.conf' "
                  "to such a directory.");
    EXPECT_TRUE(std::filesystem::is_empty(empty));
    std::filesystem::remove_all(empty);

    // The engine sets a umask of its own; the user's must hold after its start.
    const mode_t userMask = umask(022);
    const EmbeddedRun first = runEmbedded(dataDir, "mysqld-5");
    EXPECT_EQ(umask(userMask), 022u);
    const EmbeddedRun second = runEmbedded(dataDir, "mysqld-4.1");
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(second.error, "");
    EXPECT_GT(first.lines.size(), 184u);
    EXPECT_EQ(first.lines, second.lines);

    // A second program on the directory this one's engine has open.
    const std::string besides = secondProgramError(dataDir);
    EXPECT_NE(besides.find("is open in another program, perhaps another Quarnel (process " +
                           std::to_string(getpid()) + ")"),
              std::string::npos)
        << besides;
    EXPECT_EQ(besides.find("database server"), std::string::npos) << besides;
    // An idle program keeps its engine: only ending it frees the directory.
    EXPECT_NE(besides.find("A program keeps it open until it ends, also between runs: end that "
                           "program and try again."),
              std::string::npos)
        << besides;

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
