// The database protocols the program offers, in the order the window lists
// them, and what each one decides: the family of database it reads (which
// scan, settings and summary a run uses), the client library that reaches
// it and whether that library runs the engine in-process. The window's
// list, the command's option check and --help, the host's rule, the run's
// family, the driver choice and the completion and manual pages made at
// build time all read it.
//
// A protocol of an existing client library is one row of `protocols`. A
// new client library is a ClientLibrary value with its row of
// `clientLibraries`, its driver (ClientLibraries.h) and its package in the
// packaging lists.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quarnel::gamedb {

enum class Family { eventLog, hitTable };

enum class ClientLibrary { mariaDb, mariaDbEmbedded, firebird, firebirdEmbedded };

// A vendor's client library as the program loads it (ClientLibraries.h).
struct ClientLibraryInfo {
    ClientLibrary library;
    // The file the dynamic loader looks for, what it is, and the Debian
    // package that installs it.
    const char* file;
    const char* kind;
    const char* package;
    // The package of an engine plugin that the library loads as well, or
    // empty.
    std::string_view enginePackage;
    // It runs the database engine inside the program instead of reaching a
    // server.
    bool inProcess;
};

// In the order of ClientLibrary.
inline constexpr std::array<ClientLibraryInfo, 4> clientLibraries = {{
    {ClientLibrary::mariaDb, "libmariadb.so.3", "MariaDB client library", "libmariadb3", "", false},
    {ClientLibrary::mariaDbEmbedded, "libmariadbd.so.19", "embedded MariaDB server library",
     "libmariadbd19", "", true},
    {ClientLibrary::firebird, "libfbclient.so.2", "Firebird client library", "libfbclient2", "",
     false},
    // The embedded engine is a plugin of the same library.
    {ClientLibrary::firebirdEmbedded, "libfbclient.so.2", "Firebird client library",
     "libfbclient2", "firebird3.0-server-core", true},
}};

static_assert([] {
    for (std::size_t i = 0; i < clientLibraries.size(); ++i) {
        if (static_cast<std::size_t>(clientLibraries[i].library) != i)
            return false;
    }
    return true;
}());

constexpr const ClientLibraryInfo& clientLibraryInfo(ClientLibrary library)
{
    return clientLibraries[static_cast<std::size_t>(library)];
}

struct Protocol {
    std::string_view name;
    Family family;
    ClientLibrary library;
    // What it reaches, for --help and the manual pages.
    std::string_view reaches;

    // The engine runs inside the program: there is no server, nor a host.
    constexpr bool embedded() const { return clientLibraryInfo(library).inProcess; }
};

inline constexpr std::array<Protocol, 12> protocols = {{
    {"mysql", Family::eventLog, ClientLibrary::mariaDb, "MySQL 5.0+ or MariaDB server"},
    {"mysql-4.1", Family::eventLog, ClientLibrary::mariaDb, "MySQL 4.1+ or MariaDB server"},
    {"mysql-5", Family::eventLog, ClientLibrary::mariaDb, "MySQL 5.0+ or MariaDB server"},
    {"mysqld-4.1", Family::eventLog, ClientLibrary::mariaDbEmbedded, "embedded MariaDB engine"},
    {"mysqld-5", Family::eventLog, ClientLibrary::mariaDbEmbedded, "embedded MariaDB engine"},
    {"firebird-1.0", Family::hitTable, ClientLibrary::firebird, "Firebird server"},
    {"firebird-1.5", Family::hitTable, ClientLibrary::firebird, "Firebird server"},
    {"firebird-2.0", Family::hitTable, ClientLibrary::firebird, "Firebird server"},
    {"firebirdd-1.5", Family::hitTable, ClientLibrary::firebirdEmbedded, "embedded Firebird engine"},
    {"firebirdd-2.0", Family::hitTable, ClientLibrary::firebirdEmbedded, "embedded Firebird engine"},
    {"interbase-5", Family::hitTable, ClientLibrary::firebird, "InterBase 5+ or Firebird server"},
    {"interbase-6", Family::hitTable, ClientLibrary::firebird, "InterBase 6+ or Firebird server"},
}};

// The entry named exactly `name`, or nullptr.
constexpr const Protocol* findProtocol(std::string_view name)
{
    for (const Protocol& protocol : protocols) {
        if (protocol.name == name)
            return &protocol;
    }
    return nullptr;
}

// The names in the table's order, "mysql, mysql-4.1, …, interbase-6", for
// messages that list the valid ones; `separator` between two names.
std::string protocolList(std::string_view separator = ", ");

// The entry named exactly `name`. Throws LibraryError naming the valid
// ones when there is none.
const Protocol& protocolNamed(std::string_view name);

// The family of the protocol named `name`: the layout a run on it reads.
// Throws as protocolNamed does.
inline Family familyOf(std::string_view name)
{
    return protocolNamed(name).family;
}

}  // namespace quarnel::gamedb
