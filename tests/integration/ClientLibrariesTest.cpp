// The client libraries behind the protocols: one driver per library, and a
// library that is missing, or lacks a function, named with its package.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "gamedb/ClientLibraries.h"
#include "gamedb/Errors.h"
#include "gamedb/Protocols.h"
#include "gamedb/SharedLibrary.h"

namespace quarnel {
namespace {

TEST(ClientLibraries, MissingLibraryNamesTheFileAndThePackage)
{
    try {
        // Both names are passed in here, so the message has to carry what the caller gave and not
        // a name fixed in the loader.
        gamedb::loadMariaDbDriver("libmariadb-missing.so.3", "libmariadb3", false);
        FAIL() << "loaded a missing library";
    } catch (const gamedb::LibraryError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("libmariadb-missing.so.3"), std::string::npos) << message;
        EXPECT_NE(message.find("install the libmariadb3 package"), std::string::npos) << message;
    }
}

TEST(ClientLibraries, EveryProtocolOfTheTableHasTheDriverOfItsLibrary)
{
    // One driver per client library: the protocols of one library share it,
    // and no two libraries share one.
    std::map<gamedb::ClientLibrary, std::shared_ptr<gamedb::Driver>> byLibrary;
    std::set<gamedb::Driver*> distinct;
    for (const gamedb::Protocol& protocol : gamedb::protocols) {
        const auto driver = gamedb::loadClientDriver(std::string(protocol.name));
        ASSERT_NE(driver, nullptr) << protocol.name;
        // emplace() keeps an entry that is already there: for the second protocol of a library,
        // `known` is the first one's driver, and the comparison below shows that both got the same
        // object. For the first protocol it compares the driver with itself.
        auto [known, added] = byLibrary.emplace(protocol.library, driver);
        EXPECT_EQ(known->second, driver) << protocol.name;
        distinct.insert(driver.get());
    }
    // The loop shows only that one library has one driver. Were two libraries to share a driver,
    // the set would hold fewer pointers than the map has libraries.
    EXPECT_EQ(distinct.size(), byLibrary.size());
    try {
        gamedb::loadClientDriver("oracle");
        FAIL() << "loaded a driver for an unknown protocol";
    } catch (const gamedb::LibraryError& error) {
        // The error for an unknown name has to list the protocols that can be chosen, in the same
        // words as protocolList().
        EXPECT_NE(std::string(error.what()).find(gamedb::protocolList()), std::string::npos)
            << error.what();
    }
}

TEST(ClientLibraries, EachLibraryIsNamedWithItsPackage)
{
    // What a missing library's error tells the user to install.
    for (const gamedb::Protocol& protocol : gamedb::protocols) {
        const gamedb::ClientLibraryInfo& file = gamedb::clientLibraryInfo(protocol.library);
        const std::string package = file.package;
        // Spelled out here rather than taken from the table, so that a wrong package in the table
        // fails. A library added to the table falls under the default and is expected in
        // libfbclient2 until it gets a case of its own.
        switch (protocol.library) {
        case gamedb::ClientLibrary::mariaDb:
            EXPECT_EQ(package, "libmariadb3") << protocol.name;
            break;
        case gamedb::ClientLibrary::mariaDbEmbedded:
            EXPECT_EQ(package, "libmariadbd19") << protocol.name;
            break;
        default:
            EXPECT_EQ(package, "libfbclient2") << protocol.name;
        }
        // The file really is what the package installs here.
        const gamedb::SharedLibrary opened(file.file, file.kind, file.package);
    }
    try {
        const gamedb::SharedLibrary missing("libmariadbd-missing.so.19",
                                            "embedded MariaDB server library", "libmariadbd19");
        FAIL() << "opened a missing library";
    } catch (const gamedb::LibraryError& error) {
        // rfind() from position 0 can match only at the start, so 0 means that the message begins
        // with this text. What stands between the parentheses is left unchecked; the text behind
        // them is looked for separately.
        EXPECT_EQ(std::string(error.what()).rfind(
                      "Cannot load the embedded MariaDB server library libmariadbd-missing.so.19 (",
                      0),
                  0u)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("): install the libmariadbd19 package."),
                  std::string::npos)
            << error.what();
    }
    const gamedb::SharedLibrary client("libmariadb.so.3", "MariaDB client library", "libmariadb3");
    // Starts as null, so that the check after the failed lookup shows that no address was stored.
    void (*function)() = nullptr;
    EXPECT_FALSE(client.bindOptional("mysql_no_such_function", function));
    EXPECT_EQ(function, nullptr);
    // A function that the library does have: without it, a bindOptional() that always returned
    // false would pass.
    EXPECT_TRUE(client.bindOptional("mysql_init", function));
    try {
        // Unlike bindOptional(), bind() reports a missing function by throwing, with the library's
        // kind and file in the message.
        client.bind("mysql_no_such_function", function);
        FAIL() << "bound a missing function";
    } catch (const gamedb::LibraryError& error) {
        EXPECT_STREQ(error.what(),
                     "The MariaDB client library libmariadb.so.3 lacks the function "
                     "mysql_no_such_function: it is not a usable MariaDB client library.");
    }
}

}  // namespace
}  // namespace quarnel
