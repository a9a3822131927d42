// The vendors' client libraries, chosen by protocol name and loaded with
// dlopen on first use; the program links none of them.
//
//   "mysql", "mysql-4.1", "mysql-5"   MariaDB Connector/C, libmariadb.so.3
//   "mysqld-4.1", "mysqld-5"          embedded MariaDB server, libmariadbd.so.19
//   "firebird-1.0", "firebird-1.5", "firebird-2.0", "interbase-5", "interbase-6"
//                                     Firebird client, libfbclient.so.2, network only
//   "firebirdd-1.5", "firebirdd-2.0"  the same library's embedded engine
//
// A loaded library stays loaded for the life of the process: the embedded
// engine starts once and can never be started again after it has stopped.
#pragma once

#include <memory>
#include <string>

#include "Driver.h"

namespace quarnel::gamedb {

// Throws LibraryError for a protocol without a driver or a library that
// cannot be loaded.
std::shared_ptr<Driver> loadClientDriver(const std::string& protocol);

// The MariaDB driver over the library at `libraryFile` (a file name dlopen
// searches for, or a path); `package` names the Debian package in errors.
std::shared_ptr<Driver> loadMariaDbDriver(const std::string& libraryFile,
                                          const std::string& package, bool embedded);

// The Firebird driver over libfbclient.so.2: its network providers, or its
// embedded engine (which needs the firebird3.0-server-core package).
std::shared_ptr<Driver> loadFirebirdDriver(bool embedded);

}  // namespace quarnel::gamedb
