// The Firebird tests' one executable: the protocols each parameterized test
// runs with, and a main that names the engine's lock folder first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "FirebirdTestSupport.h"
#include "gamedb/FirebirdLockFolder.h"

namespace quarnel::gamedb {
namespace {

INSTANTIATE_TEST_SUITE_P(ServerAndEmbedded, FirebirdTest,
                         ::testing::Values(server, Target{"interbase-6", false}, embedded),
                         [](const auto& info) {
                             std::string name = info.param.protocol;
                             std::erase_if(name, [](char c) { return !std::isalnum(c); });
                             return name;
                         });

}  // namespace
}  // namespace quarnel::gamedb

int main(int argc, char** argv)
{
    quarnel::gamedb::nameFirebirdLockFolder();
    ::testing::InitGoogleTest(&argc, argv);
    // Children start afresh: the client library is loaded at most once.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
