#include <gtest/gtest.h>

#include "gamedb/Error.h"
#include "gamedb/HostName.h"
#include "gamedb/MessageText.h"

namespace quarnel::gamedb {
namespace {

struct HostCase {
    std::string_view host;
    bool event;     // accepted for the MariaDB protocols
    bool hitTable;  // accepted for the Firebird and InterBase protocols
};

TEST(CheckHostName, AcceptsHostsAndRefusesWhatALibraryWouldReadAsMore)
{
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
        {"localhost/0", false, false},
        {"localhost/65536", false, false},
        {"localhost/03050", false, false},
        {"localhost/", false, false},
        {"/3050", false, false},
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
        for (const bool hitTable : {false, true}) {
            const bool expected = hitTable ? c.hitTable : c.event;
            try {
                checkHostName(c.host, hitTable);
                EXPECT_TRUE(expected) << "accepted " << gamedb::quoted(c.host) << " hit table " << hitTable;
            } catch (const UsageError& error) {
                EXPECT_FALSE(expected) << "refused " << gamedb::quoted(c.host) << ": " << error.what();
                EXPECT_NE(std::string(error.what()).find("Database machine"), std::string::npos);
                EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
            }
        }
    }
}

TEST(Quoted, EscapesControlCharactersAndCutsLongText)
{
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
        EXPECT_EQ(gamedb::quoted(text), expected);
}

}  // namespace
}  // namespace quarnel::gamedb
