/*
 * Finds a protocol by name and loads the driver for the client library its entry calls for.
 * loadClientDriver looks the name up through protocolNamed, so an unknown one fails with the list
 * of choices before a library is loaded.
 */
#include "Protocols.h"

#include "ClientLibraries.h"
#include "Errors.h"
#include "base/MessageText.h"

namespace quarnel::gamedb {

std::string protocolList(std::string_view separator)
{
    std::string list;
    for (const Protocol& protocol : protocols) {
        if (!list.empty())
            list += separator;
        list += protocol.name;
    }
    return list;
}

const Protocol& protocolNamed(std::string_view name)
{
    if (const Protocol* protocol = findProtocol(name))
        return *protocol;
    throw LibraryError("Unknown database protocol " + quarnel::quoted(name) + ": choose one of " +
                       protocolList() + ".");
}

std::shared_ptr<Driver> loadClientDriver(const std::string& protocol)
{
    const ClientLibrary library = protocolNamed(protocol).library;
    switch (library) {
    case ClientLibrary::mariaDb:
    // Both MariaDB kinds share one loader; their library info tells it which file to load and
    // whether the engine runs in-process.
    case ClientLibrary::mariaDbEmbedded: {
        const ClientLibraryInfo& info = clientLibraryInfo(library);
        return loadMariaDbDriver(info.file, info.package, info.inProcess);
    }
    case ClientLibrary::firebird:
        return loadFirebirdDriver(false);
    case ClientLibrary::firebirdEmbedded:
        return loadFirebirdDriver(true);
    }
    // Reached only by a library value that has no case above.
    throw LibraryError("No driver for the database protocol " + quarnel::quoted(protocol) + ".");
}

}  // namespace quarnel::gamedb
