// The protocol table and the rules that read it: the family, the library
// and the error for a name that is not in it (the host's rule is in
// HostNameTest).

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "gamedb/Errors.h"
#include "gamedb/Protocols.h"

namespace quarnel::gamedb {
namespace {

TEST(Protocols, NamesAreUniqueAndFoundExactly)
{
    std::set<std::string_view> names;
    for (const Protocol& protocol : protocols) {
        EXPECT_TRUE(names.insert(protocol.name).second) << protocol.name;
        EXPECT_EQ(findProtocol(protocol.name), &protocol) << protocol.name;
        EXPECT_EQ(&protocolNamed(protocol.name), &protocol) << protocol.name;
    }
    for (const char* name : {"", "MYSQL", "mysql ", "mysqld", "firebird", "oracle"})
        EXPECT_EQ(findProtocol(name), nullptr) << "'" << name << "'";
}

// What each name decides, written out once more by hand: a row that picks
// the wrong family reads the wrong tables, and a wrong library (or its
// in-process flag) checks the host by the wrong rule.
TEST(Protocols, EachNameDecidesItsFamilyLibraryAndEngine)
{
    struct Case {
        const char* name;
        Family family;
        ClientLibrary library;
        bool embedded;
    };
    const Case cases[] = {
        {"mysql", Family::eventLog, ClientLibrary::mariaDb, false},
        {"mysql-4.1", Family::eventLog, ClientLibrary::mariaDb, false},
        {"mysql-5", Family::eventLog, ClientLibrary::mariaDb, false},
        {"mysqld-4.1", Family::eventLog, ClientLibrary::mariaDbEmbedded, true},
        {"mysqld-5", Family::eventLog, ClientLibrary::mariaDbEmbedded, true},
        {"firebird-1.0", Family::hitTable, ClientLibrary::firebird, false},
        {"firebird-1.5", Family::hitTable, ClientLibrary::firebird, false},
        {"firebird-2.0", Family::hitTable, ClientLibrary::firebird, false},
        {"firebirdd-1.5", Family::hitTable, ClientLibrary::firebirdEmbedded, true},
        {"firebirdd-2.0", Family::hitTable, ClientLibrary::firebirdEmbedded, true},
        {"interbase-5", Family::hitTable, ClientLibrary::firebird, false},
        {"interbase-6", Family::hitTable, ClientLibrary::firebird, false},
    };
    ASSERT_EQ(std::size(cases), protocols.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(protocols[i].name, c.name) << "row " << i;
        EXPECT_EQ(familyOf(c.name), c.family) << c.name;
        EXPECT_EQ(protocolNamed(c.name).library, c.library) << c.name;
        EXPECT_EQ(protocolNamed(c.name).embedded(), c.embedded) << c.name;
    }
    EXPECT_THROW(familyOf("mysqlx"), LibraryError);
}

TEST(Protocols, AnUnknownNameIsRefusedWithTheValidOnes)
{
    try {
        protocolNamed("mysql-8\n");
        FAIL() << "accepted an unknown protocol";
    } catch (const LibraryError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("'mysql-8\\n'"), std::string::npos) << message;
        for (const Protocol& protocol : protocols)
            EXPECT_NE(message.find(std::string(protocol.name)), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    EXPECT_EQ(protocolList().rfind("mysql, mysql-4.1, ", 0), 0u) << protocolList();
}

}  // namespace
}  // namespace quarnel::gamedb
