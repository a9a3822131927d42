// Points the MariaDB client library at the private test server that
// scripts/mariadb-test-server.sh started, through the library's own
// environment variables. Must run before the first connection of the
// process. Returns false when no test server is running.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace quarnel::testing {

inline bool useTestServer()
{
    const char* dir = std::getenv("QUARNEL_TEST_SERVER_DIR");
    if (!dir)
        return false;
    std::ifstream env(std::string(dir) + "/env");
    std::string line;
    bool found = false;
    while (std::getline(env, line)) {
        // export NAME=value
        const auto space = line.find(' ');
        const auto equals = line.find('=');
        if (space == std::string::npos || equals == std::string::npos)
            continue;
        const std::string name = line.substr(space + 1, equals - space - 1);
        setenv(name.c_str(), line.substr(equals + 1).c_str(), 1);
        found = true;
    }
    return found;
}

// The process number of the test server, or 0.
inline pid_t testServerPid()
{
    pid_t pid = 0;
    if (const char* dir = std::getenv("QUARNEL_TEST_SERVER_DIR"))
        std::ifstream(std::string(dir) + "/mysqld.pid") >> pid;
    return pid;
}

// Kills a server at once and waits until it is gone.
inline void killAndWait(pid_t pid)
{
    kill(pid, SIGKILL);
    for (int i = 0; i < 1000 && kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace quarnel::testing
