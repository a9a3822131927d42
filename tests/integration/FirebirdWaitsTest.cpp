// Waits of the Firebird driver are bounded: a connect to a port that is
// closed, silent or drops every SYN ends within its timeout, an interrupt
// ends an attach or an embedded engine's call, and a connect without the
// descriptors its read bound needs fails. Cases after which the process
// must still end normally run in a child process of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FirebirdTestSupport.h"
#include "gamedb/ReadOnlyQuery.h"

namespace quarnel::gamedb {
namespace {

// A port of 127.0.0.1 that nothing listens on, found by binding it.
int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A listening socket on 127.0.0.1 that never says a word. With a backlog
// that is already full, the kernel drops every further SYN, as a host that
// does not answer does.
struct SilentListener {
    explicit SilentListener(bool dropSyns)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd, 0);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        if (!dropSyns)
            return;
        // One connection, never accepted, fills a backlog of 0.
        fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~SilentListener()
    {
        for (const int filler : fillers)
            close(filler);
        close(fd);
    }
    int fd;
    int port;
    std::vector<int> fillers;
};

// The end of a connect that waited out ConnectTimeout, in the words of
// both families.
constexpr const char* connectWaitedOut =
    ": the database server did not answer within 2 s. Check the Database machine field, that "
    "the server is running and that the network reaches it; ConnectTimeout in the [Network] "
    "settings sets how long to wait.";

TEST_F(FirebirdTest, ConnectWaitsAreBounded)
{
    struct Case {
        const char* name;
        std::function<int()> port;
        const char* part;
        double maxSeconds;
    };
    std::unique_ptr<SilentListener> silent, dropping;
    const std::vector<Case> cases = {
        {"closed port", closedPort, "no Firebird server answered", 5},
        {"silent listener",
         [&] { return (silent = std::make_unique<SilentListener>(false))->port; },
         connectWaitedOut, 30},
        {"dropped SYNs",
         [&] { return (dropping = std::make_unique<SilentListener>(true))->port; },
         connectWaitedOut, 30},
    };
    for (const Case& c : cases) {
        auto connection = connectionTo(server, databaseFile("values"));
        connection->setHostName("127.0.0.1/" + std::to_string(c.port()));
        connection->setTimeouts(2, ConnectionParams().readTimeout);
        const auto start = Clock::now();
        const std::string error = errorOf([&] { connection->connect(); });
        const std::chrono::duration<double> took = Clock::now() - start;
        EXPECT_CONTAINS(error, c.part) << c.name;
        EXPECT_LT(took.count(), c.maxSeconds) << c.name;
    }
}

// A user of either family learns the same: what to check, and which
// setting sets the wait.
TEST_F(FirebirdTest, ConnectTimeoutIsWordedAsForMariaDb)
{
    for (const char* protocol : {"firebird-2.0", "interbase-6", "mysql"}) {
        const SilentListener silent(false);
        Connection connection;
        connection.setProtocol(protocol);
        connection.setHostName("127.0.0.1/" + std::to_string(silent.port));
        connection.setDatabase("arena");
        connection.setUser("quarnel");
        connection.setSources(valueSources(Settings{}, familyOf(protocol)));
        connection.setTimeouts(2, ConnectionParams().readTimeout);
        const std::string error = errorOf([&] { connection.connect(); });
        EXPECT_TRUE(error.ends_with(std::string(" as user 'quarnel'") + connectWaitedOut))
            << protocol << ": " << error;
    }
}

TEST_F(FirebirdTest, InterruptEndsAnAttachThatWaits)
{
    SilentListener silent(false);
    auto connection = connectionTo(server, databaseFile("values"));
    connection->setHostName("127.0.0.1/" + std::to_string(silent.port));
    connection->setTimeouts(300, 300);
    std::thread interrupter([&] {
        // Once the attach's connection is made, and waits for an answer.
        const int accepted = accept(silent.fd, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        connection->interrupt();
        close(accepted);
    });
    const auto start = Clock::now();
    std::string error;
    try {
        connection->connect();
    } catch (const InterruptedError& interrupted) {
        error = interrupted.what();
    } catch (const Error& other) {
        error = std::string("not an InterruptedError: ") + other.what();
    }
    const std::chrono::duration<double> took = Clock::now() - start;
    interrupter.join();
    EXPECT_EQ(error, "Connecting to the database '" + databaseFile("values") +
                         "' on '127.0.0.1/" + std::to_string(silent.port) +
                         "' was interrupted.");
    // Far below the 300 s it would wait otherwise.
    EXPECT_LT(took.count(), 60);
    EXPECT_FALSE(connection->connected());
}

TEST_F(FirebirdTest, ConnectTimeoutCutsOnlyTheAttachsOwnSocket)
{
    // Another thread's connection, opened while the attach waits, to another
    // port of the same machine: it must come through the attach's timeout.
    SilentListener silent(false);
    SilentListener other(false);
    int mine = -1, attachs = -1;
    std::thread neighbour([&] {
        attachs = accept(silent.fd, nullptr, nullptr);
        mine = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(other.port));
        connect(mine, reinterpret_cast<sockaddr*>(&address), sizeof address);
    });
    auto connection = connectionTo(server, databaseFile("values"));
    connection->setHostName("127.0.0.1/" + std::to_string(silent.port));
    connection->setTimeouts(2, 300);
    const std::string error = errorOf([&] { connection->connect(); });
    EXPECT_CONTAINS(error, "did not answer within 2 s");
    neighbour.join();
    const int peer = accept(other.fd, nullptr, nullptr);
    EXPECT_EQ(send(mine, "x", 1, MSG_NOSIGNAL), 1) << "the neighbour's socket was shut down";
    char received = 0;
    EXPECT_EQ(recv(peer, &received, 1, 0), 1);
    close(peer);
    close(mine);
    close(attachs);
}

TEST_F(FirebirdTest, WithoutDescriptorsForTheReadBoundTheConnectFails)
{
    EXPECT_EXIT(
        {
            // The library warmed up, then only two descriptors left free.
            auto connection = connectionTo(server, databaseFile("values"));
            connection->connect();
            connection->disconnect();
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 256;
            setrlimit(RLIMIT_NOFILE, &limit);
            int highest = -1;
            while (true) {
                const int fd = open("/dev/null", O_RDONLY);
                if (fd < 0)
                    break;
                highest = fd;
            }
            close(highest);
            close(highest - 1);
            const std::string error = errorOf([&] { connection->connect(); });
            std::fprintf(stderr, "%s\n", error.empty() ? "connected without a bound" : error.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "cannot watch the connection, so a server that stops answering would keep it waiting "
        "without end.*Raise the limit of open files \\(ulimit -n\\)");
}
TEST_F(FirebirdTest, InterruptCancelsALongCallOfTheEmbeddedEngine)
{
    // A count over a cross join that would run for hours; in a process of
    // its own, which must then end normally.
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(60));
                std::fputs("the call was not cancelled\n", stderr);
                std::_Exit(2);
            }).detach();
            auto connection = connectionTo(embedded, databaseFile("values"));
            connection->connect();
            ReadOnlyQuery query(*connection);
            query.setSql("SELECT COUNT(*) FROM RDB$RELATION_FIELDS A, RDB$RELATION_FIELDS B, "
                         "RDB$RELATION_FIELDS C, RDB$RELATION_FIELDS D");
            std::thread interrupter([&connection] {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                connection->interrupt();
            });
            const auto start = Clock::now();
            const std::string error = errorOf([&] { query.open(); });
            const std::chrono::duration<double> took = Clock::now() - start;
            interrupter.join();
            // A later call fails too, without reaching the engine.
            const std::string later = errorOf([&] { query.open(); });
            connection->disconnect();
            std::fprintf(stderr, "%s after %.0f s\n%s\n", error.c_str(), took.count(),
                         later.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        // The engine counts on the first fetch, which opening the query makes.
        "Reading the query result failed: the call to the embedded Firebird engine was "
        "interrupted\\. after [1-9] s\nThe query failed: the call to the embedded Firebird "
        "engine was interrupted\\.");
}

TEST_F(FirebirdTest, InterruptBetweenCallsOfTheEmbeddedEngineFailsTheNextOne)
{
    // The cancel finds no call running; the clean-up that follows must still
    // let go of everything, or the process may crash at its end.
    EXPECT_EXIT(
        {
            auto connection = connectionTo(embedded, databaseFile("values"));
            connection->connect();
            ReadOnlyQuery query(*connection);
            query.setSql("SELECT Id FROM W5Values ORDER BY Id");
            query.open();
            connection->interrupt();
            std::fprintf(stderr, "%s\n", errorOf([&] { query.next(); }).c_str());
            connection->disconnect();
            // A fresh attachment is not touched by the old one's cancel.
            connection->connect();
            query.open();
            std::fprintf(stderr, "then %d\n", query.integer(query.field("Id")));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "Reading the query result failed: the call to the embedded Firebird engine was "
        "interrupted\\.\nthen 1");
}

}  // namespace
}  // namespace quarnel::gamedb
