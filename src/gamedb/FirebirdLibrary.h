// The Firebird client library libfbclient.so.2 and the functions of its
// legacy ISC API that the driver calls. The library keeps process-wide
// state, so it is loaded once, on first use, and never unloaded.
#pragma once

#include <ibase.h>

#include <chrono>

namespace quarnel::gamedb {

struct FirebirdApi {
    decltype(&::isc_attach_database) attach_database;
    decltype(&::isc_detach_database) detach_database;
    decltype(&::isc_start_transaction) start_transaction;
    decltype(&::isc_commit_transaction) commit_transaction;
    decltype(&::isc_rollback_transaction) rollback_transaction;
    decltype(&::isc_dsql_allocate_statement) allocate_statement;
    decltype(&::isc_dsql_prepare) prepare;
    decltype(&::isc_dsql_describe) describe;
    decltype(&::isc_dsql_execute) execute;
    decltype(&::isc_dsql_fetch) fetch;
    decltype(&::isc_dsql_free_statement) free_statement;
    decltype(&::fb_interpret) interpret;
    decltype(&::isc_sqlcode) sqlcode;
    decltype(&::fb_cancel_operation) cancel_operation;
    decltype(&::fb_shutdown) shutdown;
};

// The library's functions, loaded on the first call. Thread-safe.
// Throws LibraryError when the library or one of its functions is missing.
const FirebirdApi& loadFirebirdLibrary();

// For a program that ends itself without running the library's clean-up
// at exit (QuickExit.h): shuts the library down, if it was loaded, waiting
// at most `wait` for attachments still in use. Its embedded engine keeps
// files in the lock folder while it runs (fb12_trace, fb_trace_XXXXXX) and
// removes them only then; each process killed before it leaves one more.
// From any thread.
void shutDownFirebirdLibrary(std::chrono::milliseconds wait) noexcept;

}  // namespace quarnel::gamedb
