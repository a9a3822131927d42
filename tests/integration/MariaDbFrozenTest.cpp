// A connect that waits, ended from another thread: on a listener that
// never greets, and on the test server frozen. Run through ctest on a server
// of their own, which they freeze.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "MariaDbTestSupport.h"
#include "gamedb/Connection.h"
#include "gamedb/Errors.h"
#include "support/TestPasswords.h"

namespace quarnel {
namespace {

// A loopback listener on `address` and the test server's port that never
// accepts: the client's connect completes into its backlog, then waits for
// a greeting that never comes.
class SilentListener {
public:
    explicit SilentListener(const char* address)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where = {};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<std::uint16_t>(std::atoi(std::getenv("MYSQL_TCP_PORT"))));
        inet_pton(AF_INET, address, &where.sin_addr);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(fd_, 8) != 0)
            ADD_FAILURE() << "cannot listen on " << address << ": " << std::strerror(errno);
    }
    ~SilentListener() { ::close(fd_); }
    // Whether a client's connect has reached the backlog.
    bool reached() const
    {
        pollfd wait = {fd_, POLLIN, 0};
        return poll(&wait, 1, 0) == 1;
    }

private:
    int fd_;
};

struct InterruptedConnect {
    std::string error;
    bool interruptedError = false;
    // Seconds from the first interrupt to the connect's end.
    double seconds = 0;
    bool everyInterruptEndsIt = true;
};

// Connects with a long connect timeout in one thread and interrupts it from
// this one, again and again until it ends: an interrupt that comes before
// the connect waits is harmless, and only one that is lost keeps it
// waiting for the whole timeout. `waiting` says when to begin.
template <typename Waiting>
InterruptedConnect interruptConnect(const char* protocol, const char* host, Waiting waiting)
{
    gamedb::Connection connection;
    connection.setProtocol(protocol);
    connection.setHostName(host);
    connection.setDatabase("vx_system");
    connection.setUser("root");
    connection.setPassword(testing::mariaDbPassword);
    connection.setTimeouts(120, 120);
    InterruptedConnect result;
    std::atomic<bool> done = false;
    std::thread connecting([&] {
        try {
            connection.connect();
            result.error = "connected";
        } catch (const gamedb::InterruptedError& error) {
            result.error = error.what();
            result.interruptedError = true;
        } catch (const Error& error) {
            result.error = error.what();
        }
        done = true;
    });
    for (int i = 0; i < 6000 && !done && !waiting(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = std::chrono::steady_clock::now();
    while (!done) {
        // A network connect can always be cut short.
        result.everyInterruptEndsIt = connection.interrupt() && result.everyInterruptEndsIt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    connecting.join();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

class MariaDbFrozen : public MariaDbTest {};

TEST_F(MariaDbFrozen, AnInterruptEndsAConnectThatWaitsForTheServer)
{
    // Nothing listens on 127.0.0.2 but this listener.
    for (const char* protocol : {"mysql", "mysql-4.1", "mysql-5"}) {
        const SilentListener listener("127.0.0.2");
        const InterruptedConnect run =
            interruptConnect(protocol, "127.0.0.2", [&] { return listener.reached(); });
        EXPECT_TRUE(listener.reached()) << protocol;
        EXPECT_TRUE(run.everyInterruptEndsIt) << protocol;
        EXPECT_TRUE(run.interruptedError) << protocol << ": " << run.error;
        EXPECT_EQ(run.error, "The connect to database 'vx_system' on '127.0.0.2' was "
                             "interrupted before it was complete: nothing was read.");
        // Far below the connect timeout, which a lost interrupt waits out.
        EXPECT_LT(run.seconds, 60) << protocol;
    }

    // Without an interrupt, ConnectTimeout still bounds the wait.
    {
        const SilentListener listener("127.0.0.2");
        gamedb::Connection connection;
        connection.setProtocol("mysql");
        connection.setHostName("127.0.0.2");
        connection.setDatabase("vx_system");
        connection.setUser("root");
        connection.setTimeouts(2, 120);
        connection.setSources(valueSources(Settings{}, gamedb::Family::eventLog));
        try {
            connection.connect();
            ADD_FAILURE() << "connected to a silent listener";
        } catch (const gamedb::InterruptedError& error) {
            ADD_FAILURE() << error.what();
        } catch (const gamedb::DatabaseError& error) {
            EXPECT_TRUE(std::string(error.what())
                            .ends_with(": the database server did not answer within 2 s. Check "
                                       "the Database machine field, that the server is running "
                                       "and that the network reaches it; ConnectTimeout in the "
                                       "[Network] settings sets how long to wait."))
                << error.what();
        }
    }

    // The server frozen, through its socket and through TCP.
    const pid_t server = testing::testServerPid();
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    const struct Resume {
        pid_t server;
        ~Resume() { kill(server, SIGCONT); }
    } resume{server};
    for (const char* host : {"localhost", "127.0.0.1"}) {
        const InterruptedConnect run = interruptConnect("mysql", host, [] { return true; });
        EXPECT_TRUE(run.interruptedError) << host << ": " << run.error;
        EXPECT_NE(run.error.find("was interrupted before it was complete: nothing was read."),
                  std::string::npos)
            << run.error;
        EXPECT_LT(run.seconds, 60) << host;
        EXPECT_TRUE(run.everyInterruptEndsIt) << host;
    }
}

}  // namespace
}  // namespace quarnel
