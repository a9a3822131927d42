// Driver over the Firebird client library, reached through dlopen and its
// legacy ISC API. One library serves both the network protocols (provider
// Remote, or Loopback for the local server) and the embedded engine
// (provider Engine12); the providers are always named, so a network
// protocol never opens a file in-process.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ibase.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CallWatchdog.h"
#include "ClientLibraries.h"
#include "Error.h"
#include "MessageText.h"
#include "TextValues.h"

namespace quarnel::gamedb {

namespace {

constexpr const char* libraryFile = "libfbclient.so.2";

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
};

template <typename F>
void bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function)
        throw LibraryError(std::string("The client library ") + libraryFile +
                           " lacks the function " + name +
                           ": it is not a usable Firebird client library.");
}

// The library reads FIREBIRD_LOCK once, when it is loaded, and offers no
// other way to move its lock files: hence the process environment. The
// default folder belongs to the firebird group, so a normal user's embedded
// engine needs one of its own.
void chooseLockFolder()
{
    if (std::getenv("FIREBIRD_LOCK") || access("/tmp/firebird", W_OK | X_OK) == 0)
        return;
    struct stat info;
    if (stat("/tmp/firebird", &info) != 0 && access("/tmp", W_OK | X_OK) == 0)
        return;  // the library creates it
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime
                             ? std::string(runtime) + "/quarnel-firebird"
                             : "/tmp/quarnel-firebird-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;  // the engine's own error will say what is wrong
    setenv("FIREBIRD_LOCK", folder.c_str(), 0);
}

const FirebirdApi& loadLibrary()
{
    // The library keeps process-wide state: loaded once, never closed.
    static std::mutex guard;
    static std::optional<FirebirdApi> loaded;
    const std::lock_guard lock(guard);
    if (loaded)
        return *loaded;
    chooseLockFolder();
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

// ---- Status vectors ------------------------------------------------------

// Calls visit(kind, value) for each argument of a status vector until it
// returns true; returns whether one did. A counted string (isc_arg_cstring)
// takes two places, its length and its text; visit sees the text.
template <typename Visit>
bool findArgument(const ISC_STATUS* status, Visit visit)
{
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_cstring)
            ++p;
        if (visit(kind, *p++))
            return true;
    }
    return false;
}

bool hasCode(const ISC_STATUS* status, ISC_STATUS code)
{
    return findArgument(status, [code](ISC_STATUS kind, ISC_STATUS value) {
        return kind == isc_arg_gds && value == code;
    });
}

// An open that failed because the file is not there. A remote server sends
// its system's error as text.
bool isMissingFile(const ISC_STATUS* status)
{
    if (!hasCode(status, isc_io_error))
        return false;
    return findArgument(status, [](ISC_STATUS kind, ISC_STATUS value) {
        return (kind == isc_arg_unix && value == ENOENT) ||
               (kind == isc_arg_win32 && (value == 2 || value == 3)) ||  // file or path not found
               (kind == isc_arg_interpreted &&
                std::strcmp(reinterpret_cast<const char*>(value), "No such file or directory") == 0);
    });
}

bool isNetworkFailure(const ISC_STATUS* status)
{
    for (const ISC_STATUS code : {isc_network_error, isc_net_read_err, isc_net_write_err,
                                  isc_conn_lost, isc_lost_db_connection, isc_shutdown,
                                  isc_att_shutdown})
        if (hasCode(status, code))
            return true;
    return false;
}

// Every line of the library's text, joined, and the SQL code.
std::string libraryText(const FirebirdApi& api, const ISC_STATUS* status)
{
    std::string text;
    const ISC_STATUS* cursor = status;
    char line[1024];
    while (api.interpret(line, sizeof line, &cursor) > 0) {
        if (!text.empty())
            text += "; ";
        text += line;
    }
    if (text.empty())
        text = "unknown error";
    return text + " (SQL code " + std::to_string(api.sqlcode(status)) + ")";
}

// ---- Values --------------------------------------------------------------

// Days since 17 November 1858, the start of Firebird's dates, as a date.
DateTime fromFirebirdDays(ISC_DATE days, ISC_TIME fraction)
{
    // Civil-from-days on days since 1 March 0000.
    long z = static_cast<long>(days) + 678881;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
    const unsigned seconds = fraction / ISC_TIME_SECONDS_PRECISION;
    return {year, month, day, static_cast<int>(seconds / 3600),
            static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

struct Column {
    XSQLVAR* var;
    short type;  // without the nullable bit
    std::string name;
};

// A column value as text for a message, whatever its type.
std::string displayValue(const Column& column)
{
    const XSQLVAR& var = *column.var;
    const auto scaled = [&](std::int64_t value) {
        const unsigned long long magnitude =
            value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        std::string digits = std::to_string(magnitude);
        if (var.sqlscale < 0) {
            const std::size_t places = static_cast<std::size_t>(-var.sqlscale);
            if (digits.size() <= places)
                digits.insert(0, places + 1 - digits.size(), '0');
            digits.insert(digits.size() - places, 1, '.');
        } else if (var.sqlscale > 0)
            digits.append(static_cast<std::size_t>(var.sqlscale), '0');
        return (value < 0 ? "-" : "") + digits;
    };
    char buffer[64];
    switch (column.type) {
    case SQL_SHORT: return scaled(*reinterpret_cast<const ISC_SHORT*>(var.sqldata));
    case SQL_LONG: return scaled(*reinterpret_cast<const ISC_LONG*>(var.sqldata));
    case SQL_INT64: return scaled(*reinterpret_cast<const ISC_INT64*>(var.sqldata));
    case SQL_FLOAT:
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer,
                                                 *reinterpret_cast<const float*>(var.sqldata))
                                       .ptr);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer,
                                                 *reinterpret_cast<const double*>(var.sqldata))
                                       .ptr);
    case SQL_TEXT: return std::string(var.sqldata, static_cast<std::size_t>(var.sqllen));
    case SQL_VARYING:
        return std::string(var.sqldata + 2, *reinterpret_cast<const unsigned short*>(var.sqldata));
    case SQL_BOOLEAN: return *var.sqldata ? "TRUE" : "FALSE";
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE: {
        const DateTime value =
            column.type == SQL_TYPE_DATE
                ? fromFirebirdDays(*reinterpret_cast<const ISC_DATE*>(var.sqldata), 0)
                : fromFirebirdDays(reinterpret_cast<const ISC_TIMESTAMP*>(var.sqldata)->timestamp_date,
                                   reinterpret_cast<const ISC_TIMESTAMP*>(var.sqldata)->timestamp_time);
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", value.year,
                      value.month, value.day, value.hour, value.minute, value.second);
        return column.type == SQL_TYPE_DATE ? std::string(buffer, 10) : std::string(buffer);
    }
    case SQL_TYPE_TIME: {
        const unsigned seconds =
            *reinterpret_cast<const ISC_TIME*>(var.sqldata) / ISC_TIME_SECONDS_PRECISION;
        std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
        return buffer;
    }
    case SQL_BLOB: return "(a blob)";
    default: return "(a value of Firebird type " + std::to_string(column.type) + ")";
    }
}

// ---- The attachment --------------------------------------------------------

// The number argument `which` (0 for the first) after `code` in a status
// vector, or -1.
long numberAfter(const ISC_STATUS* status, ISC_STATUS code, int which)
{
    bool seen = false;
    long found = -1;
    findArgument(status, [&](ISC_STATUS kind, ISC_STATUS value) {
        if (kind == isc_arg_gds)
            seen = seen || value == code;
        else if (kind == isc_arg_number && seen && which-- == 0) {
            found = static_cast<long>(value);
            return true;
        }
        return false;
    });
    return found;
}

bool isWindowsPath(const std::string& path)
{
    return path.size() >= 3 &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

const char* const settingsHint = "the [HitTableSettings] group of the settings file";

// The handles of one attachment and of the one statement and transaction
// that may be open on it, shared by the session and its cursor so that
// either may go first. Every call into the library goes through here,
// bounded by the watchdog on a network attachment.
class Attachment {
public:
    Attachment(const FirebirdApi& api, const ConnectionParams& params, bool embedded)
        : api_(api), params_(params), embedded_(embedded)
    {
        params_.password.clear();  // kept for the messages, which never show it
        if (!embedded_)
            watchdog_.emplace([this] { expire(); });
    }
    ~Attachment()
    {
        release();
        watchdog_.reset();  // joined before our socket copies go
        for (auto& socket : sockets_) {
            const int fd = socket.exchange(-1);
            if (fd >= 0)
                ::close(fd);
        }
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    void attach(const std::string& target, const std::vector<char>& dpb);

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
    void interrupt() noexcept
    {
        interrupted_.store(true);
        if (!embedded_) {
            shutDownSockets();
            return;
        }
        const std::lock_guard lock(cancelGuard_);
        if (cancelTarget_) {
            ISC_STATUS_ARRAY status;
            isc_db_handle handle = cancelTarget_;
            api_.cancel_operation(status, &handle, fb_cancel_raise);
        }
    }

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
    std::string attachFailure(const ISC_STATUS* status) const;
    std::string hostText() const
    {
        return params_.hostName.empty() ? "the local server" : quoted(params_.hostName);
    }

    void shutDownSockets() noexcept
    {
        for (auto& socket : sockets_) {
            const int fd = socket.load();
            if (fd >= 0)
                ::shutdown(fd, SHUT_RDWR);
        }
    }
    void expire() noexcept;

    const FirebirdApi& api_;
    ConnectionParams params_;
    bool embedded_;
    ISC_STATUS_ARRAY status_ = {};
    isc_db_handle database_ = 0;
    isc_tr_handle transaction_ = 0;
    isc_stmt_handle statement_ = 0;
    unsigned query_ = 0;
    bool attaching_ = false;
    bool timedOut_ = false;
    std::atomic<bool> interrupted_{false};
    // Our own duplicates of the connection's sockets: shutting one down
    // reaches the library's socket, and its number cannot be given to
    // another file while we hold it.
    std::array<std::atomic<int>, 4> sockets_{-1, -1, -1, -1};
    // While attaching: the sockets that existed before.
    std::set<std::string> socketsBefore_;
    std::mutex socketsGuard_;
    std::optional<CallWatchdog> watchdog_;
    // The embedded attachment that interrupt() may cancel; cleared before
    // the detach, so a cancel never meets a handle being let go.
    std::mutex cancelGuard_;
    isc_db_handle cancelTarget_ = 0;
};

// The process's sockets as /proc names them: "fd=socket:[inode]".
std::set<std::string> openSockets()
{
    std::set<std::string> sockets;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return sockets;
    while (const dirent* entry = readdir(folder)) {
        char target[128];
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length > 7 && std::strncmp(target, "socket:", 7) == 0)
            sockets.insert(std::string(entry->d_name) + "=" + std::string(target, length));
    }
    closedir(folder);
    return sockets;
}

void Attachment::expire() noexcept
{
    shutDownSockets();
    // An attach may wait for a host that drops its packets: shut down the
    // socket it opened. Connections are opened on one thread, so a socket
    // that appeared since the attach began is the attach's.
    const std::lock_guard lock(socketsGuard_);
    if (!attaching_)
        return;
    try {
        for (const auto& name : openSockets())
            if (!socketsBefore_.contains(name))
                ::shutdown(std::atoi(name.c_str()), SHUT_RDWR);
    } catch (...) {
        // Out of memory: the attach runs on until the library gives up.
    }
}

void Attachment::attach(const std::string& target, const std::vector<char>& dpb)
{
    if (!embedded_) {
        const std::lock_guard lock(socketsGuard_);
        socketsBefore_ = openSockets();
        attaching_ = true;
    }
    const ISC_STATUS result = bounded([&] {
        return api_.attach_database(status_, static_cast<short>(target.size()), target.c_str(),
                                    &database_, static_cast<short>(dpb.size()), dpb.data());
    });
    if (embedded_) {
        if (result != 0)
            fail("", status_);
        const std::lock_guard lock(cancelGuard_);
        cancelTarget_ = database_;
        return;
    }
    const std::lock_guard lock(socketsGuard_);
    attaching_ = false;
    if (result != 0 || interrupted_.load()) {
        socketsBefore_.clear();
        fail("", result ? status_ : nullptr);
    }
    std::size_t slot = 0;
    for (const auto& name : openSockets()) {
        if (socketsBefore_.contains(name) || slot == sockets_.size())
            continue;
        const int fd = fcntl(std::atoi(name.c_str()), F_DUPFD_CLOEXEC, 0);
        if (fd >= 0)
            sockets_[slot++].store(fd);
    }
    socketsBefore_.clear();
    if (interrupted_.load())  // came while the sockets were unknown
        shutDownSockets();
}

unsigned Attachment::openQuery(const std::string& sql, std::vector<std::max_align_t>& storage,
                               XSQLDA*& sqlda)
{
    static constexpr char readOnlyCommitted[] = {isc_tpb_version3, isc_tpb_read,
                                                 isc_tpb_read_committed, isc_tpb_rec_version,
                                                 isc_tpb_nowait};
    const char* const what = "The query failed";
    closeQuery();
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
    if (sqlda->sqld > sqlda->sqln) {
        reserve(sqlda->sqld);
        if (bounded([&] { return api_.describe(status_, &statement_, SQL_DIALECT_V6, sqlda); }) !=
            0)
            fail(what, status_);
    }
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
void Attachment::closeQuery() noexcept
{
    ISC_STATUS_ARRAY status;
    if (statement_) {
        bounded([&] { return api_.free_statement(status, &statement_, DSQL_drop); });
        statement_ = 0;
    }
    if (transaction_) {
        if (bounded([&] { return api_.commit_transaction(status, &transaction_); }) != 0)
            bounded([&] { return api_.rollback_transaction(status, &transaction_); });
        transaction_ = 0;
    }
}

void Attachment::release() noexcept
{
    closeQuery();
    if (database_) {
        {
            const std::lock_guard lock(cancelGuard_);
            cancelTarget_ = 0;
        }
        ISC_STATUS_ARRAY status;
        bounded([&] { return api_.detach_database(status, &database_); });
        database_ = 0;
    }
}

void Attachment::fail(const std::string& what, const ISC_STATUS* status)
{
    std::string message;
    int code = 0;
    const bool network = status && isNetworkFailure(status);
    if (status)
        code = static_cast<int>(api_.sqlcode(status));
    if (what.empty())
        message = attachFailure(status);
    else if (timedOut_)
        message = what + ": the database server " + hostText() + " did not answer for " +
                  std::to_string(params_.readTimeout) +
                  " s. Check that the server is running and that the network reaches it.";
    else if (interrupted_.load())
        message = what + (embedded_ ? ": the call to the embedded Firebird engine was interrupted."
                                    : ": the connection to the database server was interrupted.");
    else if (!status)
        message = what + (database_ ? "." : ": the connection was closed after an earlier error.");
    else if (network)
        message = what + ": " + libraryText(api_, status) + ". The connection to the database "
                  "server " + hostText() + " was lost: check that the server is running.";
    else
        message = what + ": " + libraryText(api_, status) + ".";
    release();
    throw DatabaseError(message, code);
}

std::string Attachment::attachFailure(const ISC_STATUS* status) const
{
    std::string message = "Cannot open the database " + quoted(params_.database) +
                          (embedded_ ? " in the embedded Firebird engine"
                                     : " on " + hostText()) +
                          " as user " + quoted(params_.user) + ": ";
    if (timedOut_)
        return message + "the database server did not answer within " +
               std::to_string(params_.connectTimeout) +
               " s. Check the Database machine field, that the server is running and that "
               "the network reaches it.";
    if (interrupted_.load() || !status)
        return message + "the connection was interrupted.";
    const std::string text = " Firebird reports: " + libraryText(api_, status) + ".";
    // A server that is not a Windows machine takes the drive for a host.
    if (isMissingFile(status) ||
        (isWindowsPath(params_.database) && hasCode(status, isc_unavailable)))
        return message + "the file does not exist. " +
               (isWindowsPath(params_.database)
                    ? std::string("That is the game system's path on its own Windows machine. "
                                  "Set Database in ") + settingsHint +
                          " to the path of the database file on the database machine."
                    : std::string("Check Database in ") + settingsHint + ".") +
               text;
    if (hasCode(status, isc_bad_db_format))
        return message + "the file is not a Firebird database. Check Database in " +
               settingsHint + "." + text;
    if (hasCode(status, isc_wrong_ods)) {
        const long found = numberAfter(status, isc_wrong_ods, 0);
        const long supported = numberAfter(status, isc_wrong_ods, 2);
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
               settingsHint + "." + text;
    if (embedded_ && hasCode(status, isc_io_error) && libraryText(api_, status).find(
                                                          "already opened") != std::string::npos)
        return message + "a running Firebird server has the file open, and the embedded "
               "engine cannot open it at the same time. Connect to that server with a "
               "client protocol such as \"firebird-2.0\", or stop it." + text;
    // The engine's plugin could not be loaded.
    if (embedded_ && (hasCode(status, isc_unavailable) ||
                      hasCode(status, isc_pman_cannot_load_plugin) ||
                      hasCode(status, isc_no_providers)))
        return message + "the embedded Firebird engine is not installed: install the "
               "firebird3.0-server-core package." + text;
    if (isNetworkFailure(status))
        return message + "no Firebird server answered. Check the Database machine field and "
               "that the server is running." + text;
    return message + libraryText(api_, status) + ".";
}

// ---- Cursor, session, driver -----------------------------------------------

class FirebirdCursor final : public Cursor {
public:
    FirebirdCursor(std::shared_ptr<Attachment> attachment, const std::string& sql)
        : attachment_(std::move(attachment))
    {
        query_ = attachment_->openQuery(sql, sqldaStorage_, sqlda_);
        const int count = sqlda_->sqld;
        columns_.reserve(count);
        std::size_t size = 0;
        for (int i = 0; i < count; ++i) {
            XSQLVAR& var = sqlda_->sqlvar[i];
            const short type = static_cast<short>(var.sqltype & ~1);
            columns_.push_back({&var, type, std::string(var.aliasname, var.aliasname_length)});
            size += (type == SQL_VARYING ? var.sqllen + 2 : var.sqllen) + alignof(std::max_align_t);
        }
        // Every column gets a buffer and a null indicator of its own: without
        // one a NULL reads as 0, or as 17 November 1858.
        data_.assign(size / sizeof(std::max_align_t) + 1, {});
        nulls_.assign(count, 0);
        texts_.resize(count);
        char* next = reinterpret_cast<char*>(data_.data());
        for (int i = 0; i < count; ++i) {
            XSQLVAR& var = *columns_[i].var;
            var.sqldata = next;
            var.sqlind = &nulls_[i];
            var.sqltype |= 1;
            const std::size_t length = columns_[i].type == SQL_VARYING ? var.sqllen + 2 : var.sqllen;
            next += (length + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                    alignof(std::max_align_t);
        }
    }
    ~FirebirdCursor() override { attachment_->closeQuery(query_); }

    int columnCount() const override { return static_cast<int>(columns_.size()); }
    std::string_view columnName(int column) const override { return columns_[column].name; }

    bool fetch() override { return attachment_->fetch(sqlda_); }

    std::int32_t integer(int column) const override
    {
        const Column& c = columns_[column];
        if (nulls_[column] < 0)
            return 0;
        if (c.var->sqlscale == 0) {
            switch (c.type) {
            case SQL_SHORT: return *reinterpret_cast<const ISC_SHORT*>(c.var->sqldata);
            case SQL_LONG: return *reinterpret_cast<const ISC_LONG*>(c.var->sqldata);
            case SQL_INT64: {
                const ISC_INT64 value = *reinterpret_cast<const ISC_INT64*>(c.var->sqldata);
                if (value >= INT32_MIN && value <= INT32_MAX)
                    return static_cast<std::int32_t>(value);
                cannotReadInteger(IntegerText::outOfRange, displayValue(c), c.name);
            }
            default: break;
            }
        }
        cannotReadInteger(IntegerText::notAnInteger, displayValue(c), c.name);
    }

    std::string_view text(int column) const override
    {
        const Column& c = columns_[column];
        if (nulls_[column] < 0)
            return {};
        if (c.type == SQL_TEXT) {
            // CHAR comes padded to its length in bytes.
            std::string_view value(c.var->sqldata, static_cast<std::size_t>(c.var->sqllen));
            return value.substr(0, value.find_last_not_of(' ') + 1);
        }
        if (c.type == SQL_VARYING)
            return {c.var->sqldata + 2, *reinterpret_cast<const unsigned short*>(c.var->sqldata)};
        texts_[column] = displayValue(c);
        return texts_[column];
    }

    bool isNull(int column) const override { return nulls_[column] < 0; }

    DateTime dateTime(int column) const override
    {
        const Column& c = columns_[column];
        if (nulls_[column] < 0)
            return DateTime::dayZero();
        if (c.type == SQL_TIMESTAMP) {
            const auto& value = *reinterpret_cast<const ISC_TIMESTAMP*>(c.var->sqldata);
            return fromFirebirdDays(value.timestamp_date, value.timestamp_time);
        }
        if (c.type == SQL_TYPE_DATE)
            return fromFirebirdDays(*reinterpret_cast<const ISC_DATE*>(c.var->sqldata), 0);
        cannotRead(displayValue(c), c.name, "a date-time");
    }

private:
    std::shared_ptr<Attachment> attachment_;
    unsigned query_ = 0;
    std::vector<std::max_align_t> sqldaStorage_;
    XSQLDA* sqlda_ = nullptr;
    std::vector<Column> columns_;
    std::vector<std::max_align_t> data_;
    std::vector<short> nulls_;
    // text() of a column that is not text.
    mutable std::vector<std::string> texts_;
};

class FirebirdSession final : public Session {
public:
    explicit FirebirdSession(std::shared_ptr<Attachment> attachment)
        : attachment_(std::move(attachment))
    {
    }

    std::unique_ptr<Cursor> openCursor(const std::string& sql) override
    {
        return std::make_unique<FirebirdCursor>(attachment_, sql);
    }

    void interrupt() noexcept override { attachment_->interrupt(); }

private:
    std::shared_ptr<Attachment> attachment_;
};

void addText(std::vector<char>& dpb, char tag, const std::string& value, const char* what)
{
    if (value.size() > 255)
        throw UsageError(std::string("The ") + what + " is longer than 255 bytes: shorten it in " +
                         settingsHint + ".");
    dpb.push_back(tag);
    dpb.push_back(static_cast<char>(value.size()));
    dpb.insert(dpb.end(), value.begin(), value.end());
}

class FirebirdDriver final : public Driver {
public:
    FirebirdDriver(const FirebirdApi& api, bool embedded) : api_(api), embedded_(embedded) {}

    std::unique_ptr<Session> connect(const ConnectionParams& params, ConnectInterrupt&) override
    {
        if (embedded_ && isWindowsPath(params.database))
            throw DatabaseError("Cannot open the database " + quoted(params.database) +
                                    " in the embedded Firebird engine: that is the game "
                                    "system's path on its own Windows machine. Set Database "
                                    "in " + settingsHint +
                                    " to the path of the database file on this machine.",
                                0);
        std::vector<char> dpb = {isc_dpb_version1};
        addText(dpb, isc_dpb_user_name, params.user, "user name");
        addText(dpb, isc_dpb_password, params.password, "password");
        std::string target = params.database;
        if (embedded_) {
            addText(dpb, isc_dpb_config, "Providers=Engine12", "configuration");
        } else {
            // The empty host is the local server, reached over loopback.
            addText(dpb, isc_dpb_config,
                    params.hostName.empty() ? "Providers=Remote,Loopback" : "Providers=Remote",
                    "configuration");
            if (!params.hostName.empty())
                target = params.hostName + ":" + params.database;
            // The library's own bound is a spare: the watchdog's, which also
            // covers a host that drops the connection's packets, comes first.
            const std::int32_t seconds = std::max(1, params.connectTimeout) + 2;
            dpb.push_back(isc_dpb_connect_timeout);
            dpb.push_back(4);
            for (int shift = 0; shift < 32; shift += 8)
                dpb.push_back(static_cast<char>(seconds >> shift));
        }
        auto attachment = std::make_shared<Attachment>(api_, params, embedded_);
        attachment->attach(target, dpb);
        return std::make_unique<FirebirdSession>(std::move(attachment));
    }

private:
    const FirebirdApi& api_;
    bool embedded_;
};

}  // namespace

std::shared_ptr<Driver> loadFirebirdDriver(bool embedded)
{
    static std::mutex guard;
    static std::shared_ptr<Driver> drivers[2];
    const std::lock_guard lock(guard);
    auto& driver = drivers[embedded ? 1 : 0];
    if (!driver)
        driver = std::make_shared<FirebirdDriver>(loadLibrary(), embedded);
    return driver;
}

}  // namespace quarnel::gamedb
