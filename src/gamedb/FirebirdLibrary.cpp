/*
 * Fills one table of client library functions on the first load and hands out that same table on
 * later calls. A mutex makes competing callers wait for the load. The finished table's address
 * then goes into an atomic pointer, which is all the shutdown looks at, so a shutdown before that
 * moment does nothing.
 */
#include "FirebirdLibrary.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "Protocols.h"
#include "SharedLibrary.h"

namespace quarnel::gamedb {

namespace {

// The library's functions once loaded: read without the load's lock, which
// a load in progress holds.
std::atomic<const FirebirdApi*>& loadedApi()
{
    static std::atomic<const FirebirdApi*> api = nullptr;
    return api;
}

}  // namespace

const FirebirdApi& loadFirebirdLibrary()
{
    static std::mutex guard;
    static std::optional<FirebirdApi> loaded;
    const std::lock_guard lock(guard);
    if (loaded)
        return *loaded;
    const ClientLibraryInfo& names = clientLibraryInfo(ClientLibrary::firebird);
    const SharedLibrary library(std::string(names.file), std::string(names.kind), names.package);
    // Filled as a local first: a bind that throws leaves `loaded` empty, and the next call starts
    // over.
    FirebirdApi api{};
    library.bind("isc_attach_database", api.attach_database);
    library.bind("isc_detach_database", api.detach_database);
    library.bind("isc_start_transaction", api.start_transaction);
    library.bind("isc_commit_transaction", api.commit_transaction);
    library.bind("isc_rollback_transaction", api.rollback_transaction);
    library.bind("isc_dsql_allocate_statement", api.allocate_statement);
    library.bind("isc_dsql_prepare", api.prepare);
    library.bind("isc_dsql_describe", api.describe);
    library.bind("isc_dsql_execute", api.execute);
    library.bind("isc_dsql_fetch", api.fetch);
    library.bind("isc_dsql_free_statement", api.free_statement);
    library.bind("fb_interpret", api.interpret);
    library.bind("isc_sqlcode", api.sqlcode);
    library.bind("fb_cancel_operation", api.cancel_operation);
    library.bind("fb_shutdown", api.shutdown);
    loaded = api;
    // Set last, so a reader sees either null or a complete table. The address stays valid because
    // `loaded` is static and is not assigned again.
    loadedApi() = &*loaded;
    return *loaded;
}

void shutDownFirebirdLibrary(std::chrono::milliseconds wait) noexcept
{
    if (const FirebirdApi* api = loadedApi())
        api->shutdown(static_cast<unsigned>(wait.count()), fb_shutrsn_app_stopped);
}

}  // namespace quarnel::gamedb
