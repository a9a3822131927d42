// The vendors' client libraries, chosen by the protocol table's
// ClientLibrary (Protocols.h) and loaded with dlopen on first use; the
// program links none of them.
//
// A loaded library stays loaded for the life of the process: the embedded
// engine starts once and can never be started again after it has stopped.
#pragma once

#include <memory>
#include <string>

#include "Driver.h"
#include "Protocols.h"

namespace quarnel::gamedb {

// The file the dynamic loader looks for, what it is, and the Debian package
// that installs it.
struct ClientLibraryFile {
    const char* file;
    const char* kind;
    const char* package;
};

constexpr ClientLibraryFile clientLibraryFile(ClientLibrary library)
{
    switch (library) {
    case ClientLibrary::mariaDb:
        return {"libmariadb.so.3", "MariaDB client library", "libmariadb3"};
    case ClientLibrary::mariaDbEmbedded:
        return {"libmariadbd.so.19", "embedded MariaDB server library", "libmariadbd19"};
    case ClientLibrary::firebird:
    case ClientLibrary::firebirdEmbedded:
        // The embedded engine is a plugin of the same library (it needs the
        // package that enginePackage names as well).
        return {"libfbclient.so.2", "Firebird client library", "libfbclient2"};
    }
    return {"", "", ""};
}

// The driver of the protocol's ClientLibrary, one per library for the
// whole process. Throws LibraryError for a name that is not in the table
// (listing the valid ones) or a library that cannot be loaded.
std::shared_ptr<Driver> loadClientDriver(const std::string& protocol);

// The MariaDB driver over the library at `libraryFile` (a file name dlopen
// searches for, or a path); `package` names the Debian package in errors.
std::shared_ptr<Driver> loadMariaDbDriver(const std::string& libraryFile,
                                          const std::string& package, bool embedded);

// The Firebird driver over libfbclient.so.2: its network providers, or its
// embedded engine (which needs the package that enginePackage names).
std::shared_ptr<Driver> loadFirebirdDriver(bool embedded);

}  // namespace quarnel::gamedb
