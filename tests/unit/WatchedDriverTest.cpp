#include <gtest/gtest.h>

#include "gamedb/Connection.h"
#include "support/MemoryDriver.h"
#include "support/WatchedDriver.h"

namespace quarnel::testing {
namespace {

// A watched run must still be one that a second stop can end now.
TEST(WatchedDriver, InterruptReachesTheWrappedSession)
{
    auto memory = std::make_shared<MemoryDriver>();
    int connects = 0;
    FetchHooks hooks;
    hooks.beforeConnect = [&connects] { ++connects; };
    gamedb::Connection connection{loaderFor(watchFetches(memory, std::move(hooks)))};
    connection.setProtocol("mysql");
    connection.connect();
    ASSERT_EQ(connects, 1);

    connection.interrupt();
    EXPECT_EQ(memory->interrupts, 1);
}

}  // namespace
}  // namespace quarnel::testing
