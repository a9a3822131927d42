// A victim server of the Firebird tests' own, stopped, interrupted and
// killed in the middle of a long result: the read fails with a message that
// says why. The last test kills the server.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "FirebirdTestSupport.h"
#include "gamedb/ReadOnlyQuery.h"

namespace quarnel::gamedb {
namespace {

// Gives 0 when the pid file cannot be read. The tests assert a pid above 0 first, because kill()
// with pid 0 would signal the test's own process group.
pid_t victimPid()
{
    return serverPid();
}

// Reads the long result until it fails; `midway` runs after the first rows.
// Prints the error and ends the process normally.
[[noreturn]] void readUntilFailure(int readTimeout, const std::function<void(Session&)>& midway)
{
    auto connection = connectionTo(server, databaseFile("long-games"));
    connection->setTimeouts(ConnectionParams().connectTimeout, readTimeout);
    connection->connect();
    ReadOnlyQuery query(*connection);
    query.setSql("SELECT Game_ID, HitOn_ID, Location_1 FROM W5Hits ORDER BY Game_ID");
    // Opening is inside errorOf too, so an early failure is printed and then fails the match on
    // the expected message.
    const std::string error = errorOf([&] {
        query.open();
        const Field game = query.field("Game_ID");
        for (int row = 0; !query.eof(); ++row, query.next()) {
            query.integer(game);
            if (row == 2000)
                midway(connection->session());
        }
    });
    // Death tests match against stderr. std::exit does not unwind the stack, so `connection` is
    // never destroyed and a detached thread can still use its session.
    std::fprintf(stderr, "%s\n", error.empty() ? "read to the end" : error.c_str());
    std::exit(0);
}

// A suite of its own for TEST_F, so these tests run once and not per protocol; GetParam() must not
// be called in them.
class FirebirdVictim : public FirebirdTest {};

TEST_F(FirebirdVictim, StoppedServerFailsTheReadAfterTheReadTimeout)
{
    const pid_t pid = victimPid();
    ASSERT_GT(pid, 0);
    const auto start = Clock::now();
    // A stopped process keeps its sockets open, so no connection error arrives and only the 2 s
    // read timeout can end the read.
    EXPECT_EXIT(readUntilFailure(2, [pid](Session&) { kill(pid, SIGSTOP); }),
                ::testing::ExitedWithCode(0),
                "Reading the query result failed: the database server did not answer for 2 s\\. "
                "Check that it is running and not overloaded and that the network reaches it; "
                "ReadTimeout in the \\[Network\\] settings sets how long to wait\\.");
    // Sent from the parent whatever the outcome above, or the next test would meet a frozen
    // server.
    kill(pid, SIGCONT);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 60);
}

TEST_F(FirebirdVictim, InterruptEndsABlockedRead)
{
    const pid_t pid = victimPid();
    ASSERT_GT(pid, 0);
    EXPECT_EXIT(readUntilFailure(300,
                                 [pid](Session& session) {
                                     kill(pid, SIGSTOP);
                                     // The reading thread is about to block, so another one must
                                     // interrupt it; the second's delay lets the read start
                                     // waiting. With a 300 s timeout, only the interrupt can end
                                     // it this soon.
                                     std::thread([&session] {
                                         std::this_thread::sleep_for(std::chrono::seconds(1));
                                         session.interrupt();
                                     }).detach();
                                 }),
                ::testing::ExitedWithCode(0),
                "Reading the query result failed: the connection to the database server was "
                "interrupted");
    kill(pid, SIGCONT);
}

// Must stay last, since nothing here restarts the server. Unlike SIGSTOP, SIGKILL makes the kernel
// close the sockets, so the read fails without waiting for its timeout.
TEST_F(FirebirdVictim, ServerKilledMidReadFailsTheRead)
{
    const pid_t pid = victimPid();
    ASSERT_GT(pid, 0);
    EXPECT_EXIT(readUntilFailure(300, [pid](Session&) { kill(pid, SIGKILL); }),
                ::testing::ExitedWithCode(0),
                "Reading the query result failed: .*was lost: check that the server is running");
}

}  // namespace
}  // namespace quarnel::gamedb
