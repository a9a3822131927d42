// The protocol table and the rules that read it: the family and the error
// for a name that is not in it (the host's rule is in HostNameTest).

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gamedb/Errors.h"
#include "gamedb/Protocols.h"
#include "run/RunDriver.h"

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

// The window's family rule is a substring test on the name; the table says
// the same for every entry.
TEST(Protocols, TheFamilyRuleAgreesWithTheTable)
{
    for (const Protocol& protocol : protocols)
        EXPECT_EQ(RunDriver::usesEventLog(std::string(protocol.name)),
                  protocol.family == Family::eventLog)
            << protocol.name;
}

TEST(Protocols, EmbeddedEntriesUseAnEmbeddedLibrary)
{
    for (const Protocol& protocol : protocols) {
        const bool embeddedLibrary = protocol.library == ClientLibrary::mariaDbEmbedded ||
                                     protocol.library == ClientLibrary::firebirdEmbedded;
        EXPECT_EQ(protocol.embedded, embeddedLibrary) << protocol.name;
    }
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
