// One attachment to a Firebird database, with the one statement and
// transaction that may be open on it; the session and its cursor share it,
// so either may go first. Every call into the library goes through here.
//
// On a network attachment each call is bounded: a watchdog shuts the
// connection's socket down once a call has waited longer than the connect
// or read timeout, and interrupt() (or a ConnectInterrupt, while attaching)
// does the same at once. The socket is found as FirebirdServerSockets.h
// says and held as a duplicate of our own. If that bound cannot be set up,
// the attach fails rather than run unbounded. The embedded engine's calls
// run in-process: interrupt() asks it to cancel the running call.
#pragma once

#include <ibase.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CallWatchdog.h"
#include "Driver.h"
#include "FirebirdLibrary.h"
#include "FirebirdServerSockets.h"

namespace quarnel::gamedb {

// A path such as "C:\\Games\\Arena.gdb": the game system's own, on Windows.
bool isWindowsPath(const std::string& path);

class FirebirdAttachment {
public:
    // `hint` names where Database, User and Password are set, for messages.
    FirebirdAttachment(const FirebirdApi& api, const ConnectionParams& params, bool embedded,
                       std::string hint);
    ~FirebirdAttachment();
    FirebirdAttachment(const FirebirdAttachment&) = delete;
    FirebirdAttachment& operator=(const FirebirdAttachment&) = delete;

    // Attaches to `target` with the parameter block `dpb`. A network attach
    // installs a canceller in `interrupt` while it waits. Throws
    // DatabaseError, or InterruptedError once `interrupt` has been used.
    void attach(const std::string& target, const std::vector<char>& dpb,
                ConnectInterrupt& interrupt);

    // Starts a transaction and runs sql in it; describes the result into
    // sqlda, which lives in storage. Returns the query's number.
    unsigned openQuery(const std::string& sql, std::vector<std::max_align_t>& storage,
                       XSQLDA*& sqlda);
    // True for a row, false at the end.
    bool fetch(XSQLDA* sqlda)
    {
        if (!usable()) [[unlikely]]
            fail("Reading the query result failed", nullptr);
        const ISC_STATUS result =
            bounded([&] { return api_.fetch(status_, &statement_, SQL_DIALECT_V6, sqlda); });
        if (result != 0 && result != 100) [[unlikely]]
            fail("Reading the query result failed", status_);
        return result == 0;
    }
    // Frees query `number`'s statement and ends its transaction, each even
    // when the one before failed. Does nothing when another query has
    // replaced it.
    void closeQuery(unsigned number) noexcept
    {
        if (number == query_)
            closeQuery();
    }

    // Safe from another thread. A network call returns once its socket is
    // shut down; the embedded engine is asked to cancel the running call,
    // which it notices within moments.
    void interrupt() noexcept;

private:
    bool usable() const noexcept { return database_ && !timedOut_ && !interrupted_.load(); }

    template <typename Call>
    ISC_STATUS bounded(Call call) noexcept
    {
        if (watchdog_)
            watchdog_->begin(std::chrono::seconds(std::max(
                1, database_ ? params_.readTimeout : params_.connectTimeout)));
        const ISC_STATUS result = call();
        if (watchdog_ && watchdog_->end())
            timedOut_ = true;
        return timedOut_ ? (result ? result : isc_network_error) : result;
    }

    void closeQuery() noexcept;
    void release() noexcept;
    // Releases everything and throws the error of a failed call.
    [[noreturn]] void fail(const std::string& what, const ISC_STATUS* status);
    [[noreturn]] void failToBound(int error);
    std::string attachFailure(const ISC_STATUS* status) const;
    std::string hostText() const;

    // Holds the attach's sockets that have appeared since it began, and
    // shuts every held one down. Any thread.
    void cutConnection() noexcept;
    int holdSockets() noexcept;

    const FirebirdApi& api_;
    ConnectionParams params_;
    bool embedded_;
    std::string hint_;
    ISC_STATUS_ARRAY status_ = {};
    isc_db_handle database_ = 0;
    isc_tr_handle transaction_ = 0;
    isc_stmt_handle statement_ = 0;
    unsigned query_ = 0;
    bool timedOut_ = false;
    std::atomic<bool> interrupted_{false};

    ServerEndpoints server_;
    // The sockets that existed before the attach began, and our duplicates
    // of the attach's. Guarded by socketsGuard_, which is only ever held
    // for a moment and never across a call into the library or the
    // watchdog.
    std::mutex socketsGuard_;
    std::set<ino_t> socketsBefore_;
    std::vector<UniqueFd> sockets_;
    std::optional<CallWatchdog> watchdog_;

    // The embedded attachment that interrupt() may cancel; cleared before
    // the detach, so a cancel never meets a handle being let go.
    std::mutex cancelGuard_;
    isc_db_handle cancelTarget_ = 0;
};

}  // namespace quarnel::gamedb
