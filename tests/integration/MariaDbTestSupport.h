// What the MariaDB tests share: the client library pointed at the private
// test server that ctest started, settings for one of its databases, and a
// whole run on them with its lines and the error that ended it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run/RunDriver.h"
#include "support/RunOnce.h"
#include "support/TestPasswords.h"
#include "support/TestServer.h"

namespace quarnel {

// Before the first connection: the client library reads it only once.
inline const bool serverReady = testing::useTestServer();

inline Settings settingsFor(const std::string& database,
                            const std::string& password = testing::mariaDbPassword,
                            const std::string& source = "")
{
    Settings settings;
    settings.eventLog = {database, "root", password};
    settings.source = source;
    return settings;
}

struct RunResult {
    std::vector<std::string> lines;
    std::string error;
};

inline RunResult runOn(const Settings& settings, const std::string& host = "localhost",
                       std::int32_t threshold = 30)
{
    const UserLocale locale("C");
    RunDriver driver(settings, locale);
    testing::RecordingView view;
    view.host = host;
    view.thresholdValue = threshold;
    RunResult result;
    result.error = testing::runOnce(driver, view);
    result.lines = view.lines;
    return result;
}

class MariaDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!serverReady)
            GTEST_SKIP() << "no test server: run these tests through ctest";
    }
};

}  // namespace quarnel
