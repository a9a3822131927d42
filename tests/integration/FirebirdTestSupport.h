// What the Firebird tests share: the private server that ctest started (its
// folder, address, databases and process), a connection to it or to the
// embedded engine, and the fixture, run once per protocol by
// FirebirdTestMain.cpp: the server's, InterBase's and the embedded engine's.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "gamedb/Connection.h"
#include "gamedb/Errors.h"
#include "run/Settings.h"
#include "support/TestPasswords.h"

namespace quarnel::gamedb {

using Clock = std::chrono::steady_clock;

inline const char* serverDir()
{
    return std::getenv("QUARNEL_TEST_FIREBIRD_DIR");
}

inline std::string envValue(const std::string& name)
{
    std::ifstream env(std::string(serverDir()) + "/env");
    std::string line;
    const std::string prefix = "export " + name + "=";
    while (std::getline(env, line))
        if (line.starts_with(prefix))
            return line.substr(prefix.size());
    return "";
}

inline std::string serverHost()
{
    return "127.0.0.1/" + envValue("QUARNEL_FIREBIRD_PORT");
}

inline std::string databaseFile(const std::string& name)
{
    return std::string(serverDir()) + "/db/" + name + ".fdb";
}

// The pid of the server of serverDir().
inline pid_t serverPid()
{
    pid_t pid = 0;
    std::ifstream(std::string(serverDir()) + "/firebird.pid") >> pid;
    return pid;
}

struct Target {
    const char* protocol;
    bool embedded;
};

inline constexpr Target server{"firebird-2.0", false};
inline constexpr Target embedded{"firebirdd-2.0", true};

// What a connection to `database` through `target` is given.
inline ConnectionParams paramsFor(const Target& target, const std::string& database,
                                  const std::string& password = testing::firebirdPassword)
{
    ConnectionParams params;
    params.protocol = target.protocol;
    params.hostName = target.embedded ? "" : serverHost();
    params.database = database;
    params.user = "sysdba";
    params.password = password;
    // What a run's messages name: the window's field, the factory values.
    params.sources = valueSources(Settings{}, Family::hitTable);
    return params;
}

inline std::unique_ptr<Connection> connectionTo(const Target& target, const std::string& database,
                                                const std::string& password = testing::firebirdPassword)
{
    const ConnectionParams params = paramsFor(target, database, password);
    auto connection = std::make_unique<Connection>();
    connection->setProtocol(params.protocol);
    connection->setHostName(params.hostName);
    connection->setDatabase(params.database);
    connection->setUser(params.user);
    connection->setPassword(params.password);
    connection->setSources(params.sources);
    return connection;
}

// The message of the error that `action` throws, or "" when it throws none.
inline std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

#define EXPECT_CONTAINS(text, part) \
    EXPECT_NE(std::string(text).find(part), std::string::npos) << "in: " << (text)

class FirebirdTest : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override
    {
        if (!serverDir())
            GTEST_SKIP() << "no Firebird test server: run these tests through ctest";
    }
};

}  // namespace quarnel::gamedb
