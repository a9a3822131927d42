/*
 * Opens a Firebird database, runs one read-only query at a time on it and turns failures into
 * messages that say what to correct. A network attach notes which sockets exist, starts the
 * watchdog, attaches, then holds duplicates of the socket that appeared, through which the
 * watchdog or another thread can end a stuck call. An embedded attach skips this and publishes its
 * handle for cancelling instead. Queries need a successful attach first. A failed attach or query
 * step ends in fail(), which words the message from the status and the state flags before it
 * releases statement, transaction and database; the object cannot be used again after that.
 */
#include "FirebirdAttachment.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

#include "Errors.h"
#include "FirebirdStatus.h"
#include "Protocols.h"
#include "WaitText.h"
#include "base/MessageText.h"

namespace quarnel::gamedb {

bool isWindowsPath(const std::string& path)
{
    // The length test comes first so that the indexing stays in range. "d:/x.gdb" passes; "C:" is
    // too short, and "host:/srv/x.gdb" fails because its second character is not ':'.
    return path.size() >= 3 &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// The API table is held by reference and must outlive the attachment; the parameters are copied.
FirebirdAttachment::FirebirdAttachment(const FirebirdApi& api, const ConnectionParams& params,
                                       bool embedded, std::string hint)
    : api_(api), params_(params), embedded_(embedded), hint_(std::move(hint))
{
    params_.password.clear();  // kept for the messages, which never show it
}

FirebirdAttachment::~FirebirdAttachment()
{
    // Must come before the watchdog goes: bounded() limits the detach only while a watchdog
    // exists.
    release();
    watchdog_.reset();  // joined before our socket copies go
}

std::string FirebirdAttachment::hostText() const
{
    return params_.hostName.empty() ? "the local server" : quarnel::quoted(params_.hostName);
}

// Returns 0 or an errno value. It runs on the watchdog's thread and inside a canceller, where an
// exception must not escape, so anything thrown is reported as ENOMEM.
int FirebirdAttachment::holdSockets() noexcept
{
    try {
        const std::lock_guard lock(socketsGuard_);
        return holdServerSockets(server_, socketsBefore_, sockets_);
    } catch (...) {
        return ENOMEM;
    }
}

void FirebirdAttachment::cutConnection() noexcept
{
    // Takes socketsGuard_ itself, so it has to run before the lock below. Its result is ignored:
    // sockets already held are shut down even when the search for more fails.
    holdSockets();
    const std::lock_guard lock(socketsGuard_);
    // shutdown() acts on the connection itself and so reaches the library's descriptor too;
    // closing our duplicate would leave the library waiting.
    for (const UniqueFd& fd : sockets_)
        ::shutdown(fd.get(), SHUT_RDWR);
}

void FirebirdAttachment::interrupt() noexcept
{
    // Set before anything is cut, so that a query step that has yet to check usable() is refused.
    interrupted_.store(true);
    if (!embedded_) {
        const std::lock_guard lock(socketsGuard_);
        for (const UniqueFd& fd : sockets_)
            ::shutdown(fd.get(), SHUT_RDWR);
        return;
    }
    // Held across the cancel, so that release() cannot detach the handle meanwhile. The status
    // array is a local one because status_ belongs to the thread whose call is being cancelled.
    const std::lock_guard lock(cancelGuard_);
    if (cancelTarget_) {
        ISC_STATUS_ARRAY status;
        isc_db_handle handle = cancelTarget_;
        api_.cancel_operation(status, &handle, fb_cancel_raise);
    }
}

void FirebirdAttachment::attach(const std::string& target, const std::vector<char>& dpb,
                                ConnectInterrupt& interrupt)
{
    // database_ is still 0 when bounded() picks the limit, so the connect timeout applies. The
    // embedded engine has no watchdog and its call runs without a limit.
    const auto call = [&] {
        return bounded([&] {
            return api_.attach_database(status_, static_cast<short>(target.size()),
                                        target.c_str(), &database_,
                                        static_cast<short>(dpb.size()), dpb.data());
        });
    };
    if (embedded_) {
        // The engine's start cannot be cut short: no canceller.
        if (call() != 0)
            fail("", status_);
        const std::lock_guard lock(cancelGuard_);
        cancelTarget_ = database_;
        return;
    }
    server_ = resolveServer(params_.hostName);
    // Taken before the library can make its socket: an inode absent from this set belongs to a
    // socket opened since.
    std::set<ino_t> before;
    if (!socketInodes(before))
        failToBound(errno);
    {
        const std::lock_guard lock(socketsGuard_);
        socketsBefore_ = std::move(before);
    }
    // Started only now because its action reads server_ and socketsBefore_ from another thread.
    // Starting the thread can fail, and the attach is then refused rather than left without a
    // limit.
    try {
        watchdog_.emplace([this] { cutConnection(); });
    } catch (const std::system_error& error) {
        failToBound(error.code().value());
    }
    interrupt.setCanceller([this] {
        cutConnection();
        // A socket the library has yet to make is cut at the watchdog's
        // next look.
        watchdog_->cutShort();
    });
    const ISC_STATUS result = call();
    // Waits for a canceller that is just running, as both take the same lock. Afterwards none can
    // touch this object through the captured pointer.
    interrupt.clearCanceller();
    // Tested before the result: cutShort() also makes bounded() set timedOut_, so fail() would
    // report a timeout. An attach that succeeded in spite of the interrupt is given up as well.
    if (interrupt.interrupted()) {
        release();
        throw InterruptedError("Connecting to the database " + quarnel::quoted(params_.database) +
                               " on " + hostText() + " was interrupted.");
    }
    if (result != 0)
        fail("", status_);
    // Without its socket in hand nothing would bound a wait for the server.
    const int error = holdSockets();
    // Error 0 with an empty list means that the search worked but found no socket; failToBound()
    // words that case differently.
    if (error != 0 || sockets_.empty())
        failToBound(error);
    const std::lock_guard lock(socketsGuard_);
    socketsBefore_.clear();
}

void FirebirdAttachment::failToBound(int error)
{
    // The attach may already have succeeded, so the database is detached before the throw. `error`
    // is a copy, which calls made here cannot change as they could errno.
    release();
    throw DatabaseError(
        "Cannot open the database " + quarnel::quoted(params_.database) + " on " + hostText() +
            ": the program cannot watch the connection, so a server that stops answering "
            "would keep it waiting without end (" +
            (error ? std::strerror(error) : "its socket was not found among the process's") +
            ")." +
            (error == EMFILE || error == ENFILE
                 ? " Raise the limit of open files (ulimit -n) and try again."
                 : ""),
        0);
}

// An error in any step, even a mistake in the SQL, goes through fail() and so closes the whole
// attachment. `sqlda` points into `storage`, which the caller must keep unchanged while it
// fetches.
unsigned FirebirdAttachment::openQuery(const std::string& sql,
                                       std::vector<std::max_align_t>& storage, XSQLDA*& sqlda)
{
    // Read-only, and with rec_version a row that another transaction is changing reads as its last
    // committed version instead of causing a conflict.
    static constexpr char readOnlyCommitted[] = {isc_tpb_version3, isc_tpb_read,
                                                 isc_tpb_read_committed, isc_tpb_rec_version,
                                                 isc_tpb_nowait};
    const char* const what = "The query failed";
    closeQuery();
    // Makes older numbers stale: if cursor 1 is destroyed after query 2 has opened, closeQuery(1)
    // finds query_ at 2 and leaves the new statement alone.
    ++query_;
    if (!usable())
        fail(what, nullptr);
    if (bounded([&] {
            return api_.start_transaction(status_, &transaction_, 1, &database_,
                                          static_cast<unsigned short>(sizeof readOnlyCommitted),
                                          readOnlyCommitted);
        }) != 0)
        fail(what, status_);
    if (bounded([&] { return api_.allocate_statement(status_, &database_, &statement_); }) != 0)
        fail(what, status_);
    const auto reserve = [&](short count) {
        // The division rounds down and the 1 makes up for it: with units of 16 bytes, a length of
        // 100 gives 6 + 1 units, or 112 bytes. The elements provide the alignment XSQLDA needs.
        storage.assign(XSQLDA_LENGTH(count) / sizeof(std::max_align_t) + 1, {});
        sqlda = reinterpret_cast<XSQLDA*>(storage.data());
        sqlda->version = SQLDA_VERSION1;
        sqlda->sqln = count;
    };
    reserve(16);
    if (bounded([&] {
            return api_.prepare(status_, &transaction_, &statement_, 0, sql.c_str(),
                                SQL_DIALECT_V6, sqlda);
        }) != 0)
        fail(what, status_);
    // With 20 columns, prepare fills the 16 entries there are and sets sqld to 20; the area is
    // then made anew for 20 and described again. The count is passed by value, since reserve()
    // overwrites the area it is read from.
    if (sqlda->sqld > sqlda->sqln) {
        reserve(sqlda->sqld);
        if (bounded([&] { return api_.describe(status_, &statement_, SQL_DIALECT_V6, sqlda); }) !=
            0)
            fail(what, status_);
    }
    // Checked before execute, so a statement without result columns is never run.
    if (sqlda->sqld == 0)
        fail("The query returned no rows to read: it is not a SELECT", nullptr);
    if (bounded([&] {
            return api_.execute(status_, &transaction_, &statement_, SQL_DIALECT_V6, nullptr);
        }) != 0)
        fail(what, status_);
    return query_;
}

// After a lost connection these calls fail at once; they are made anyway,
// in this order, so that the library lets go of each handle (it may crash
// at exit otherwise).
void FirebirdAttachment::closeQuery() noexcept
{
    // Local, so that cleaning up does not overwrite the error in status_.
    ISC_STATUS_ARRAY status;
    if (statement_) {
        bounded([&] { return api_.free_statement(status, &statement_, DSQL_drop); });
        statement_ = 0;
    }
    if (transaction_) {
        // If the commit fails the transaction is still open, and a rollback is tried to end it.
        // The handle is zeroed either way, so a second close does nothing.
        if (bounded([&] { return api_.commit_transaction(status, &transaction_); }) != 0)
            bounded([&] { return api_.rollback_transaction(status, &transaction_); });
        transaction_ = 0;
    }
}

void FirebirdAttachment::release() noexcept
{
    closeQuery();
    if (database_) {
        {
            // Waits for a cancel in progress. The lock is dropped before the detach, so
            // interrupt() is not held up by a slow one.
            const std::lock_guard lock(cancelGuard_);
            cancelTarget_ = 0;
        }
        ISC_STATUS_ARRAY status;
        bounded([&] { return api_.detach_database(status, &database_); });
        database_ = 0;
    }
}

void FirebirdAttachment::fail(const std::string& what, const ISC_STATUS* status)
{
    std::string message;
    int code = 0;
    if (status)
        code = static_cast<int>(api_.sqlcode(status));
    // An empty `what` marks a failed attach. Timeout and interrupt are tested before the status
    // because a socket we shut down ourselves would otherwise read as a lost server.
    if (what.empty())
        message = attachFailure(status);
    else if (timedOut_)
        message = what + ": " + readWaitText(params_.readTimeout, params_.sources.networkGroup);
    else if (interrupted_.load())
        message = what + (embedded_ ? ": the call to the embedded Firebird engine was interrupted."
                                    : ": the connection to the database server was interrupted.");
    else if (!status)
        message = what + (database_ ? "." : ": the connection was closed after an earlier error.");
    else if (isNetworkFailure(status))
        message = what + ": " + libraryText(api_, status) + ". The connection to the database "
                  "server " + hostText() + " was lost: check that the server is running.";
    else
        message = what + ": " + libraryText(api_, status) + ".";
    // Comes after the message is built, since the wording depends on database_, which this clears.
    release();
    throw DatabaseError(message, code);
}

std::string FirebirdAttachment::attachFailure(const ISC_STATUS* status) const
{
    std::string message = "Cannot open the database " + quarnel::quoted(params_.database) +
                          (embedded_ ? " in the embedded Firebird engine"
                                     : " on " + hostText()) +
                          " as user " + quarnel::quoted(params_.user) + ": ";
    if (timedOut_)
        return message + connectWaitText(params_.connectTimeout, params_.sources.hostField,
                                         params_.sources.networkGroup);
    // The first test that matches decides, so order matters: a Windows path with isc_unavailable
    // is explained here and does not reach the embedded engine's tests for a ':' further down.
    const std::string text = " Firebird reports: " + libraryText(api_, status) + ".";
    // A server that is not a Windows machine takes the drive for a host.
    if (isMissingFile(status) ||
        (isWindowsPath(params_.database) && hasCode(status, isc_unavailable)))
        return message + "the file does not exist. " +
               (isWindowsPath(params_.database)
                    ? "That is the game system's path on its own Windows machine. Set Database "
                      "in " + hint_ + " to the path of the database file on the database machine."
                    : "Check Database in " + hint_ + ".") +
               text;
    if (hasCode(status, isc_bad_db_format))
        return message + "the file is not a Firebird database. Check Database in " + hint_ +
               "." + text;
    if (hasCode(status, isc_wrong_ods)) {
        const long found = numberAfter(status, isc_wrong_ods, 0);
        const long supported = numberAfter(status, isc_wrong_ods, 2);
        // Found 11 and supported 13 gives the advice to convert; a newer file, or a negative
        // number, gets the general message below.
        if (found >= 0 && found < supported)
            return message + "the file has an older on-disk structure (ODS " +
                   std::to_string(found) + ") than this Firebird reads (ODS " +
                   std::to_string(supported) +
                   "). Convert it: back it up with gbak of the Firebird version that wrote "
                   "it (gbak -b), and restore that backup with this version's gbak (gbak -c)." +
                   text;
        return message + "the file has an on-disk structure this Firebird cannot read." + text;
    }
    if (hasCode(status, isc_login))
        return message + "the user name or password is wrong. Set User and Password in " +
               hint_ + "." + text;
    // isc_io_error covers many file failures, so the texts "lock" and "already opened" must narrow
    // it down to a file in use.
    if (embedded_ && hasCode(status, isc_io_error) && hasText(status, "lock") &&
        libraryText(api_, status).find("already opened") != std::string::npos)
        return message + "another program has the file open: another program with the "
               "embedded engine (perhaps another Quarnel), or a Firebird server, and the "
               "embedded engine cannot share it. Close that program, or connect to the server "
               "with a client protocol such as \"firebird-2.0\"." + text;
    if (embedded_ && isReadOnlyFile(status))
        return message + "the embedded engine needs write access to the file, even only to "
               "read it. Give your user write access to it, or mark a copy of it read-only "
               "with gfix -mode read_only and set Database in " + hint_ + " to that copy." +
               text;
    // The library reads the text before a ':' as a server's name, which the
    // engine cannot reach.
    if (embedded_ && hasCode(status, isc_unavailable) &&
        params_.database.find(':') != std::string::npos)
        return message + "the Firebird library reads the text before a ':' in Database as the "
               "name of a server, and the embedded engine opens only files on this machine. "
               "Set Database in " + hint_ + " to the file's path, without a ':' (rename a "
               "folder whose name has one), or reach the server with a client protocol such "
               "as \"firebird-2.0\"." + text;
    // The engine's plugin could not be loaded.
    if (embedded_ && (hasCode(status, isc_pman_cannot_load_plugin) ||
                      hasCode(status, isc_no_providers) ||
                      (hasCode(status, isc_unavailable) &&
                       params_.database.find(':') == std::string::npos)))
        return message + "the embedded Firebird engine is not installed: install the " +
               std::string(clientLibraryInfo(ClientLibrary::firebirdEmbedded).enginePackage) + " package." + text;
    // An embedded attach with isc_unavailable has returned by now, as the two tests above cover
    // paths with and without a ':'.
    if (isNetworkFailure(status))
        return message + "no Firebird server answered. Check " + params_.sources.hostField +
               " and that the server is running." + text;
    return message + libraryText(api_, status) + ".";
}

}  // namespace quarnel::gamedb
