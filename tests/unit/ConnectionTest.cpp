#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "gamedb/Connection.h"
#include "gamedb/Errors.h"
#include "gamedb/ReadOnlyQuery.h"
#include "support/MemoryDriver.h"

namespace quarnel::gamedb {
namespace {

// A call that the connection's or the query's state does not allow is a
// fault of the program. It must never pass for an Error, which the programs
// report as a value the user should correct (quarnel-report's exit 2).
TEST(Connection, CallsItsStateDoesNotAllowAreTheProgramsFault)
{
    auto memory = std::make_shared<testing::MemoryDriver>();
    memory->results["SELECT One FROM T"] = {{"One"}, {{"1"}}};
    Connection connection{testing::loaderFor(memory)};
    connection.setProtocol("mysql");
    ReadOnlyQuery query(connection);
    query.setSql("SELECT One FROM T");
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"the session before the connect", [&] { connection.session(); }},
        {"a query opened before the connect", [&] { query.open(); }},
        {"a column of a query not open", [&] { query.field("One"); }},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": allowed";
        } catch (const Error& error) {
            ADD_FAILURE() << c.name << ": taken for the user's error: " << error.what();
        } catch (const ProgrammingError&) {
        }
    }
    // In the state they need, the same calls work.
    connection.connect();
    query.open();
    EXPECT_EQ(query.field("one").index, 0);
}

}  // namespace
}  // namespace quarnel::gamedb
