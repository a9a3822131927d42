// The drivers over the vendors' client libraries, chosen by the protocol
// table's ClientLibrary (Protocols.h, which names each library's file and
// package) and loaded with dlopen on first use; the program links none of
// them.
//
// A loaded library stays loaded for the life of the process: the embedded
// engine starts once and can never be started again after it has stopped.
#pragma once

#include <memory>
#include <string>

#include "Driver.h"
#include "Protocols.h"

namespace quarnel::gamedb {

// The driver of the protocol's ClientLibrary, one per library for the
// whole process. Throws LibraryError for a name that is not in the table
// (listing the valid ones) or a library that cannot be loaded.
std::shared_ptr<Driver> loadClientDriver(const std::string& protocol);

// The MariaDB driver over the library at `libraryFile` (a file name dlopen
// searches for, or a path); `package` names the Debian package in errors.
std::shared_ptr<Driver> loadMariaDbDriver(const std::string& libraryFile,
                                          const std::string& package, bool embedded);

// The Firebird driver over libfbclient.so.2: its network providers, or its
// embedded engine (which needs the library's engine package as well).
std::shared_ptr<Driver> loadFirebirdDriver(bool embedded);

}  // namespace quarnel::gamedb
