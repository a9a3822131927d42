// The database protocols the program offers, in the order the window lists
// them. Everything that names a protocol reads this table: the window's
// list, the command's option check and --help, the host's rule, the driver
// choice, and the completion and manual pages made at build time.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quarnel::gamedb {

enum class Family { eventLog, hitTable };

enum class ClientLibrary { mariaDb, mariaDbEmbedded, firebird, firebirdEmbedded };

struct Protocol {
    std::string_view name;
    Family family;
    ClientLibrary library;
    // The engine runs inside the program instead of reaching a server.
    bool embedded;
    // What it reaches, for --help and the manual pages.
    std::string_view reaches;
};

inline constexpr std::array<Protocol, 12> protocols = {{
    {"mysql", Family::eventLog, ClientLibrary::mariaDb, false, "MySQL 5.0+ or MariaDB server"},
    {"mysql-4.1", Family::eventLog, ClientLibrary::mariaDb, false, "MySQL 4.1+ or MariaDB server"},
    {"mysql-5", Family::eventLog, ClientLibrary::mariaDb, false, "MySQL 5.0+ or MariaDB server"},
    {"mysqld-4.1", Family::eventLog, ClientLibrary::mariaDbEmbedded, true, "embedded MariaDB engine"},
    {"mysqld-5", Family::eventLog, ClientLibrary::mariaDbEmbedded, true, "embedded MariaDB engine"},
    {"firebird-1.0", Family::hitTable, ClientLibrary::firebird, false, "Firebird server"},
    {"firebird-1.5", Family::hitTable, ClientLibrary::firebird, false, "Firebird server"},
    {"firebird-2.0", Family::hitTable, ClientLibrary::firebird, false, "Firebird server"},
    {"firebirdd-1.5", Family::hitTable, ClientLibrary::firebirdEmbedded, true, "embedded Firebird engine"},
    {"firebirdd-2.0", Family::hitTable, ClientLibrary::firebirdEmbedded, true, "embedded Firebird engine"},
    {"interbase-5", Family::hitTable, ClientLibrary::firebird, false, "InterBase 5+ or Firebird server"},
    {"interbase-6", Family::hitTable, ClientLibrary::firebird, false, "InterBase 6+ or Firebird server"},
}};

// The Debian package that a protocol of `library` needs beside the
// library's own (ClientLibraries.h), or empty: the embedded Firebird engine
// is a plugin that the client library loads.
constexpr std::string_view enginePackage(ClientLibrary library)
{
    return library == ClientLibrary::firebirdEmbedded ? "firebird3.0-server-core" : "";
}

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

}  // namespace quarnel::gamedb
