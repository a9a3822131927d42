// A driver that hands everything on to another and calls hooks around each
// fetch, when a result is opened or closed and around the session, for
// tests and benchmarks that must act or measure at an exact call.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "gamedb/Driver.h"

namespace quarnel::testing {

struct FetchHooks {
    std::function<void()> beforeFetch;
    // `found`: whether the fetch made a row current.
    std::function<void(bool found)> afterFetch;
    std::function<void()> resultClosed;
    std::function<void()> beforeConnect;
    std::function<void()> beforeOpen;
    std::function<void()> sessionClosed;
};

std::shared_ptr<gamedb::Driver> watchFetches(std::shared_ptr<gamedb::Driver> inner,
                                             FetchHooks hooks);

// Calls onRow(n) each time the n-th row of a run (counted from 1 over all
// queries) becomes current, before the scan reads it.
std::shared_ptr<gamedb::Driver> steppedDriver(std::shared_ptr<gamedb::Driver> inner,
                                              std::function<void(long row)> onRow);

// A server that answers slowly: sleeps `pause` before each connect, each
// opening of a result, each fetch, and when a result or the session ends.
std::shared_ptr<gamedb::Driver> slowDriver(std::shared_ptr<gamedb::Driver> inner,
                                           std::chrono::milliseconds pause);

}  // namespace quarnel::testing
