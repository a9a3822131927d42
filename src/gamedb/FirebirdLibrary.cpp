#include "FirebirdLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <string>

#include "Error.h"

namespace quarnel::gamedb {

namespace {

constexpr const char* libraryFile = "libfbclient.so.2";

template <typename F>
void bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function)
        throw LibraryError(std::string("The client library ") + libraryFile +
                           " lacks the function " + name +
                           ": it is not a usable Firebird client library.");
}

}  // namespace

const FirebirdApi& loadFirebirdLibrary()
{
    static std::mutex guard;
    static std::optional<FirebirdApi> loaded;
    const std::lock_guard lock(guard);
    if (loaded)
        return *loaded;
    void* library = dlopen(libraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw LibraryError(std::string("Cannot load the Firebird client library ") + libraryFile +
                           " (" + dlerror() + "): install the libfbclient2 package.");
    FirebirdApi api{};
    bind(library, "isc_attach_database", api.attach_database);
    bind(library, "isc_detach_database", api.detach_database);
    bind(library, "isc_start_transaction", api.start_transaction);
    bind(library, "isc_commit_transaction", api.commit_transaction);
    bind(library, "isc_rollback_transaction", api.rollback_transaction);
    bind(library, "isc_dsql_allocate_statement", api.allocate_statement);
    bind(library, "isc_dsql_prepare", api.prepare);
    bind(library, "isc_dsql_describe", api.describe);
    bind(library, "isc_dsql_execute", api.execute);
    bind(library, "isc_dsql_fetch", api.fetch);
    bind(library, "isc_dsql_free_statement", api.free_statement);
    bind(library, "fb_interpret", api.interpret);
    bind(library, "isc_sqlcode", api.sqlcode);
    bind(library, "fb_cancel_operation", api.cancel_operation);
    loaded = api;
    return *loaded;
}

}  // namespace quarnel::gamedb
