/*
 * Tries the check on the database machine's name, from the verdict on a host to the text of a
 * refusal, along with the split into name and port and the quoting that messages use. One table of
 * hosts goes through hostNameRefusal() for each rule and through checkHost() for each protocol, so
 * the settings file and the command line must agree. Refusals arrive in two ways: the first
 * function returns the text, the second throws it as a UsageError. The tests share no changing
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "base/MessageText.h"
#include "gamedb/Errors.h"
#include "gamedb/HostName.h"
#include "run/Settings.h"
#include "gamedb/Protocols.h"

namespace quarnel::gamedb {
namespace {

// mysql copies server unless a row gives a fourth value, so it must stay declared after server.
// Rows where the two verdicts differ, such as socket paths, have to spell it out.
struct HostCase {
    std::string_view host;
    bool bare;    // accepted without a port (a name not in the protocol table)
    bool server;  // accepted for every server protocol, MariaDB and Firebird alike
    // Accepted for the MariaDB and MySQL servers, which also take the path
    // of a socket.
    bool mysql = server;
};

// 5 + 102 = 107 bytes, the longest socket path accepted.
const std::string longestSocket = "/run/" + std::string(102, 's');

TEST(CheckHost, ServersTakeAPortEmbeddedEnginesAnyHostAndNothingMoreGoesThrough)
{
    // The rules widen from column to column: a host good without a port is good under the other
    // two, and one good with a port is good where sockets are taken. A port follows a slash and
    // runs from 1 to 65535, without sign, blank or leading zero. A leading slash makes the whole
    // text a path, so /3050 is a socket, not a port. The case with a NUL gives its length, 6,
    // because a plain literal would end at the NUL.
    const HostCase cases[] = {
        {"", true, true},
        {"localhost", true, true},
        {"db.arena.lan", true, true},
        {"db-1.arena_2.lan.", true, true},
        {"192.168.1.20", true, true},
        {"[::1]", true, true},
        {"[fe80::1:2]", true, true},
        {"[::ffff:192.168.1.20]", true, true},
        {"localhost/3050", false, true},
        {"[::1]/3051", false, true},
        {"127.0.0.1/3307", false, true},
        {"127.0.0.1/41998", false, true},
        {"127.0.0.1:3307", false, false},
        {"[::1]:3307", false, false},
        {"localhost/0", false, false},
        {"localhost/65536", false, false},
        {"localhost/03050", false, false},
        {"localhost/", false, false},
        {"/3050", false, false, true},
        {"/run/mysqld/mysqld.sock", false, false, true},
        // Handed to the library as a socket, never read as a host.
        {"/srv/arena db;x=1:2/mysqld.sock", false, false, true},
        {longestSocket, false, false, true},
        {longestSocket + "s", false, false, false},
        {"/run/mysqld\n/mysqld.sock", false, false, false},
        {"/run/\x7fmysqld.sock", false, false, false},
        {"run/mysqld/mysqld.sock", false, false, false},
        {"~/mysqld.sock", false, false, false},
        {"localhost:3306", false, false},
        {"localhost;init-command=DROP TABLE t", false, false},
        {"nosuchhost;x", false, false},
        {"nosuchhost=1", false, false},
        {"host=127.0.0.1", false, false},
        {"local host", false, false},
        {" localhost", false, false},
        {"localhost\n", false, false},
        {"local\x1bhost", false, false},
        {"-h", false, false},
        {"a..b", false, false},
        {".", false, false},
        {"::1", false, false},
        {"[::1", false, false},
        {"[localhost]", false, false},
        // Brackets hold exactly one IPv6 address.
        {"[1::2::3]", false, false},
        {"[1:2:3:4:5:6:7:8:9]", false, false},
        {"[12345::1]", false, false},
        {"[::1%eth0]", false, false},
        {"[::g]", false, false},
        {"[]", false, false},
        {"[:]", false, false},
        {"[1.2.3.4]", false, false},
        {std::string_view("[::1\0]", 6), false, false},
        {"[1::2::3]/3050", false, false},
        {"localhost/+3050", false, false},
        {"localhost/ 3050", false, false},
        {"localhost/3050x", false, false},
        {"localhost/99999999999999999999", false, false},
        {"localhost/65535", false, true},
        {"localhost/1", false, true},
        {"C:\\db", false, false},
        {"localhost:/db.fdb", false, false},
    };
    for (const HostCase& c : cases) {
        // The settings file's check gives the same verdict, in words that
        // go on from the line they are on.
        for (const auto& [rule, accepted] : {std::pair{HostRule::nameOnly, c.bare},
                                             std::pair{HostRule::port, c.server},
                                             std::pair{HostRule::portOrSocket, c.mysql}}) {
            // No value means the host is accepted. The limit of 200 below prints a long path
            // whole, where the default would cut it at 80.
            const std::optional<std::string> refusal = hostNameRefusal(c.host, rule, "Host");
            EXPECT_EQ(!refusal, accepted)
                << quarnel::quoted(c.host, 200) << " under rule " << static_cast<int>(rule);
            if (refusal) {
                EXPECT_TRUE(refusal->starts_with("the database machine " +
                                                 quarnel::quoted(c.host)))
                    << *refusal;
            }
        }
        // The protocol table decides: every server protocol takes a port,
        // the MariaDB ones a socket too, an embedded engine never reads the
        // host, an unknown name gets no port.
        std::vector<std::pair<std::string_view, bool>> rules = {{"mysql-6", c.bare}};
        // A protocol added to the table is tried against all the hosts without a change here.
        for (const Protocol& protocol : protocols)
            rules.emplace_back(protocol.name,
                               protocol.embedded() ||
                                   (protocol.library == ClientLibrary::mariaDb ? c.mysql
                                                                               : c.server));
        for (const auto& [protocol, expected] : rules) {
            try {
                // Acceptance returns and refusal throws, so each branch compares the expected
                // verdict from its own side.
                checkHost(c.host, protocol, "--host");
                EXPECT_TRUE(expected) << "accepted " << quarnel::quoted(c.host) << " for " << protocol;
            } catch (const UsageError& error) {
                const std::string message = error.what();
                EXPECT_FALSE(expected) << "refused " << quarnel::quoted(c.host) << " for " << protocol
                                       << ": " << message;
                EXPECT_NE(message.find(": correct --host"), std::string::npos) << message;
                EXPECT_NE(message.find(quarnel::quoted(c.host)), std::string::npos) << message;
                // Some hosts hold a line feed, which quoted() must write as an escape to keep the
                // message on one line.
                EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            }
        }
    }
    // The window names its own field.
    try {
        // Here the caller passes the rule itself instead of a protocol, and the third argument
        // tells the user where to make the correction.
        checkHostName("local host", HostRule::port, windowHostField);
        ADD_FAILURE() << "accepted a blank";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find("correct the Database machine field"),
                  std::string::npos)
            << error.what();
    }
}

// A refusal names what the field may hold for that protocol, and says why
// a socket path cannot be taken.
TEST(CheckHost, RefusalsSayWhatTheProtocolTakes)
{
    // The same kind of socket path is offered in the MySQL message and refused for Firebird, so
    // the forms listed follow the protocol. Where sockets are taken, a path gets a reason of its
    // own: too long at 108 bytes, or holding a control character.
    const struct {
        std::string host;
        const char* protocol;
        std::string expected;
    } cases[] = {
        {"db:3306", "mysql",
         "The database machine 'db:3306' is not a host name, an IPv4 address or an IPv6 address "
         "in brackets, optionally followed by /port, or the path of the server's socket: correct "
         "--host (for example localhost, db.arena.lan, 192.168.1.20 or [::1], or "
         "192.168.1.20/3307, or /run/mysqld/mysqld.sock)."},
        {"/run/mysqld/mysqld.sock", "firebird-2.0",
         "The database machine '/run/mysqld/mysqld.sock' is not a host name, an IPv4 address or "
         "an IPv6 address in brackets, optionally followed by /port: correct --host (for example "
         "localhost, db.arena.lan, 192.168.1.20 or [::1], or 192.168.1.20/3307)."},
        {longestSocket + "s", "mysql-4.1",
         "is a socket path longer than 107 bytes, the most a unix socket's address holds: "
         "correct --host (a shorter path, such as a link to the socket)."},
        {"/run/my\tsql.sock", "mysql-5",
         "The database machine '/run/my\\tsql.sock' is a socket path with a control character: "
         "correct --host."},
    };
    for (const auto& c : cases) {
        try {
            checkHost(c.host, c.protocol, "--host");
            ADD_FAILURE() << "accepted " << c.host;
        } catch (const UsageError& error) {
            // Compared from the end, so the row with the long path can leave out the quoted path
            // in front of its reason.
            EXPECT_TRUE(std::string(error.what()).ends_with(c.expected))
                << "expected: " << c.expected << "\nactual:   " << error.what();
        }
    }
}

TEST(SplitHost, GivesTheNameAsAResolverTakesItAndThePort)
{
    // Port 0 means that none was given; checkHost() refuses a written 0, so the two cannot be
    // confused. The brackets only mark off an IPv6 address in the field and are dropped:
    // [::1]/3307 gives ::1 and 3307.
    const struct {
        std::string_view host;
        std::string name;
        unsigned port;
    } cases[] = {
        {"", "", 0},
        {"localhost", "localhost", 0},
        {"127.0.0.1/3307", "127.0.0.1", 3307},
        {"db.arena.lan/65535", "db.arena.lan", 65535},
        {"[::1]", "::1", 0},
        {"[::1]/3307", "::1", 3307},
    };
    for (const auto& c : cases) {
        const HostAndPort parts = splitHost(c.host);
        EXPECT_EQ(parts.name, c.name) << c.host;
        EXPECT_EQ(parts.port, c.port) << c.host;
    }
}

TEST(Quoted, EscapesControlCharactersAndCutsLongText)
{
    // The default limit of 80 counts bytes, not characters: 79 x's and a two-byte ü are 80
    // characters but 81 bytes, so the ü is dropped whole. The dots stand outside the closing
    // quote, which tells cut text from text that ends in dots.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "'plain'"},
        {"a\r\nb\tc", "'a\\r\\nb\\tc'"},
        {"\x1b[2J\x7f", "'\\x1B[2J\\x7F'"},
        {"it's a \\", "'it\\'s a \\\\'"},
        {"Zürich", "'Zürich'"},
        {std::string(100, 'x'), "'" + std::string(80, 'x') + "'..."},
        // Cut before a character that would not fit whole.
        {std::string(79, 'x') + "ü", "'" + std::string(79, 'x') + "'..."},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(quarnel::quoted(text), expected);
}

}  // namespace
}  // namespace quarnel::gamedb
