// No server to reach: the messages say what to do and name the settings
// file. Run through ctest with the default socket pointing where no server
// is.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MariaDbTestSupport.h"
#include "support/TestPasswords.h"

namespace quarnel {
namespace {

// Makes whole runs against hosts where no server answers and checks the wording of the errors.
// Each case sets a host, a settings file name and perhaps a socket, then lists phrases the error
// must and must not contain. The TCP port is picked while the globals are initialised, so it is in
// the environment before a test connects. The fixture and that initialiser look at the same
// environment variable: without it the test is skipped and the port setting stays untouched.
class MariaDbNoServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("QUARNEL_TEST_NO_SERVER"))
            GTEST_SKIP() << "run these tests through ctest";
    }
};

// A loopback port nothing listens on, set before the library's first
// connect, which reads it.
const bool refusingPort = [] {
    if (!std::getenv("QUARNEL_TEST_NO_SERVER"))
        return false;
    // The address leaves sin_port at 0, so bind lets the kernel pick a free port. The socket never
    // listens, so once it is closed a connect to that port is refused instead of waiting.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads the buffer's size from here and writes the address's size back.
    socklen_t length = sizeof where;
    bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where);
    getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    ::close(fd);
    // sin_port is in network byte order: without ntohs, port 4660 would be written as 13330 on a
    // little-endian machine. The last argument replaces a port already set.
    setenv("MYSQL_TCP_PORT", std::to_string(ntohs(where.sin_port)).c_str(), 1);
    return true;
}();

TEST_F(MariaDbNoServer, MessagesSayWhatToDoAndNameTheSettingsFile)
{
    ASSERT_TRUE(refusingPort);
    struct Case {
        const char* host;
        const char* source;
        std::vector<std::string> inMessage;
        // Phrases that would be wrong advice here, such as the default socket when another one was
        // tried.
        std::vector<std::string> notInMessage;
        // [EventLogSettings] Socket.
        const char* socket = "";
    };
    const Case cases[] = {
        {"localhost", "/home/op/.config/Quarnel/Quarnel.conf",
         {"(MySQL error 2002)", "No MySQL server answered on this machine's default socket",
          "If it listens on another socket, set Socket in the [EventLogSettings] group of the "
          "settings file '/home/op/.config/Quarnel/Quarnel.conf' to that socket's path, or give "
          "the path as the Database machine field.",
          "choose the protocol \"mysqld-5\" and set DataDir in the [EmbeddedMySQL] group of the "
          "settings file '/home/op/.config/Quarnel/Quarnel.conf'."},
         {}},
        // The socket a host field or Socket names is the one tried, not the
        // default one.
        {"/nonexistent/quarnel/mysqld.sock", "/etc/q.conf",
         {"on '/nonexistent/quarnel/mysqld.sock'", "through socket "
          "'/nonexistent/quarnel/mysqld.sock'", "(MySQL error 2002). No MySQL server answered "
          "on that socket: check that it is running and that the Database machine field names "
          "its socket (the server's socket setting)."},
         {"mysqld-5", "default socket"}},
        {"localhost", "/etc/q.conf",
         {"through socket '/nonexistent/quarnel/other.sock'", "(MySQL error 2002). No MySQL "
          "server answered on that socket: check that it is running and that Socket in the "
          "[EventLogSettings] group of the settings file '/etc/q.conf' names its socket"},
         {"mysqld-5", "default socket"}, "/nonexistent/quarnel/other.sock"},
        // A host reached over TCP never uses Socket.
        {"127.0.0.1", "/etc/q.conf", {"Can't connect to server on '127.0.0.1'"}, {"socket"},
         "/nonexistent/quarnel/other.sock"},
        {"", "", {"(MySQL error 2002)", "choose the protocol \"mysqld-5\"",
                  "settings file (none was read: the factory values apply)."}, {}},
        {"127.0.0.1", "/etc/q.conf",
         {"Can't connect to server on '127.0.0.1' (111)",
          "No MySQL server answered: check that it is running", "Database machine field"},
         {"mysqld-5"}},
    };
    for (const Case& c : cases) {
        Settings settings = settingsFor("vx_system");
        settings.source = c.source;
        // Set for each case, also when the host is reached over TCP, to show that the socket then
        // plays no part in the message.
        settings.eventLogSocket = c.socket;
        const RunResult run = runOn(settings, c.host);
        for (const auto& part : c.inMessage)
            EXPECT_NE(run.error.find(part), std::string::npos) << part << "\n" << run.error;
        for (const auto& part : c.notInMessage)
            EXPECT_EQ(run.error.find(part), std::string::npos) << part << "\n" << run.error;
        // The message is meant for the user's eyes, so the password must not be in it.
        EXPECT_EQ(run.error.find(testing::mariaDbPassword), std::string::npos) << run.error;
        // The connect fails before the first pack is scanned, so not even the summary is printed.
        EXPECT_TRUE(run.lines.empty());
    }
}

}  // namespace
}  // namespace quarnel
