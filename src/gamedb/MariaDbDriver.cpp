// Driver over MariaDB Connector/C or the embedded MariaDB server, both
// reached through dlopen. Only opaque handles and the option numbers that
// both libraries share are used, so one set of declarations serves both.

#include <dlfcn.h>
#include <fcntl.h>
#include <mysql.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ClientLibraries.h"
#include "Error.h"
#include "HostName.h"
#include "MessageText.h"
#include "PrivateDirectory.h"
#include "TextValues.h"

namespace quarnel::gamedb {

namespace {

constexpr unsigned serverGone = 2006;
constexpr unsigned lostConnection = 2013;

// The server gives up writing a result after net_write_timeout seconds of a
// client that does not read, as when the report's reader is a paused pager.
constexpr int writeWaitSeconds = 86400;

struct MariaDbApi {
    decltype(&::mysql_server_init) server_init;
    decltype(&::mysql_get_client_info) client_info;
    decltype(&::mysql_init) init;
    decltype(&::mysql_options) options;
    decltype(&::mysql_real_connect) real_connect;
    decltype(&::mysql_close) close;
    decltype(&::mysql_error) error;
    decltype(&::mysql_errno) errnum;
    decltype(&::mysql_real_query) real_query;
    decltype(&::mysql_use_result) use_result;
    decltype(&::mysql_num_fields) num_fields;
    decltype(&::mysql_fetch_field_direct) fetch_field_direct;
    decltype(&::mysql_fetch_row) fetch_row;
    decltype(&::mysql_fetch_lengths) fetch_lengths;
    decltype(&::mysql_free_result) free_result;
    // Only in the client library; the embedded engine has no socket.
    decltype(&::mysql_get_socket) get_socket;
};

template <typename F>
void bind(void* library, const std::string& file, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function)
        throw LibraryError("The client library " + file + " lacks the function " + name +
                           ": it is not a usable MariaDB client library.");
}

std::string serverMessage(const MariaDbApi& api, MYSQL* mysql)
{
    return std::string(api.error(mysql)) + " (MySQL error " + std::to_string(api.errnum(mysql)) +
           ")";
}

// Seconds on a clock that costs a few nanoseconds to read: good enough to
// tell a timeout from a lost connection.
long seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec;
}

// One connection to a server and what its errors need to be explained.
struct Link {
    const MariaDbApi& api;
    MYSQL* mysql;
    int socket = -1;
    int readTimeout = 0;
    std::atomic<bool> interrupted = false;

    // Throws the error of the last call, which began at `callStart`; the
    // call before it returned at `previousReturn`.
    [[noreturn]] void fail(const std::string& what, long callStart, long previousReturn) const
    {
        const unsigned code = api.errnum(mysql);
        std::string message = what + ": " + serverMessage(api, mysql);
        if (interrupted)
            message = what + ": the connection was interrupted";
        else if (code == lostConnection || code == serverGone) {
            const long now = seconds();
            if (readTimeout > 0 && now - callStart >= readTimeout)
                message = what + ": the database server did not answer for " +
                          std::to_string(now - callStart) +
                          " s. Check that it is running and not overloaded; ReadTimeout in the "
                          "[Network] settings sets how long to wait";
            else if (callStart - previousReturn >= writeWaitSeconds)
                message = what + ": the database server closed the connection while the report's "
                                 "output was paused for " +
                          std::to_string(callStart - previousReturn) + " s";
            else
                message += ". Check that the database server is running";
        }
        throw DatabaseError(message + ".", static_cast<int>(code));
    }
};

class MariaDbCursor final : public TextCursor {
public:
    MariaDbCursor(Link& link, MYSQL_RES* result)
        : link_(link), result_(result), lastReturn_(seconds())
    {
        const unsigned count = link_.api.num_fields(result_);
        names_.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            names_.emplace_back(link_.api.fetch_field_direct(result_, i)->name);
    }
    ~MariaDbCursor() override { link_.api.free_result(result_); }

    int columnCount() const override { return static_cast<int>(names_.size()); }
    std::string_view columnName(int column) const override { return names_[column]; }

    bool fetch() override
    {
        const long start = seconds();
        row_ = link_.api.fetch_row(result_);
        if (row_) {
            lengths_ = link_.api.fetch_lengths(result_);
            lastReturn_ = start;
            return true;
        }
        // A NULL row is either the end or a failure such as a lost connection.
        if (link_.api.errnum(link_.mysql) != 0)
            link_.fail("Reading the query result failed", start, lastReturn_);
        return false;
    }

protected:
    const char* cell(int column, std::size_t& length) const override
    {
        length = lengths_[column];
        return row_[column];
    }

private:
    Link& link_;
    MYSQL_RES* result_;
    MYSQL_ROW row_ = nullptr;
    unsigned long* lengths_ = nullptr;
    std::vector<std::string> names_;
    long lastReturn_;
};

class MariaDbSession final : public Session {
public:
    MariaDbSession(const MariaDbApi& api, MYSQL* mysql, int readTimeout)
        : link_{api, mysql, api.get_socket ? static_cast<int>(api.get_socket(mysql)) : -1,
                readTimeout}
    {
    }
    ~MariaDbSession() override { link_.api.close(link_.mysql); }

    std::unique_ptr<Cursor> openCursor(const std::string& sql) override
    {
        const auto& api = link_.api;
        MYSQL* mysql = link_.mysql;
        const long start = seconds();
        if (api.real_query(mysql, sql.data(), sql.size()) != 0)
            link_.fail("The query failed", start, start);
        // Streams the rows instead of holding the whole result in memory.
        MYSQL_RES* result = api.use_result(mysql);
        if (!result) {
            if (api.errnum(mysql) != 0)
                link_.fail("The query failed", start, start);
            throw DatabaseError("The query returned no rows to read: it is not a SELECT.", 0);
        }
        return std::make_unique<MariaDbCursor>(link_, result);
    }

    void interrupt() noexcept override
    {
        link_.interrupted = true;
        if (link_.socket >= 0)
            ::shutdown(link_.socket, SHUT_RDWR);
    }

private:
    Link link_;
};

// Whether another process holds a lock on a file of the data directory, as
// a running server does: the engine would retry for minutes before failing.
bool lockedByAnotherProcess(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// The embedded engine tells why it cannot start only on standard error. For
// its start, descriptor 2 goes to `file` as well: process-wide, but the
// engine offers no other way. The text is passed on to standard error and
// returned.
template <typename Run>
std::string copyStandardError(const std::string& file, Run run)
{
    std::fflush(stderr);
    const int capture = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int saved = capture < 0 ? -1 : fcntl(2, F_DUPFD_CLOEXEC, 0);
    if (saved < 0 || dup2(capture, 2) < 0) {
        if (saved >= 0)
            ::close(saved);
        if (capture >= 0)
            ::close(capture);
        run();
        return {};
    }
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    std::string text;
    char buffer[4096];
    ssize_t length;
    while ((length = pread(capture, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
        text.append(buffer, static_cast<std::size_t>(length));
    ::close(capture);
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(2, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    return text;
}

// The messages of the engine's error lines, 'Got ERROR: "message" errno: N'.
std::vector<std::string> engineErrors(const std::string& text)
{
    static constexpr std::string_view head = "Got ERROR: \"";
    static constexpr std::string_view tail = "\" errno: ";
    std::vector<std::string> errors;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        const std::size_t close = line.rfind(tail);
        if (line.starts_with(head) && close != std::string_view::npos && close >= head.size())
            errors.emplace_back(line.substr(head.size(), close - head.size()));
        start = end + 1;
    }
    return errors;
}

class MariaDbDriver final : public Driver {
public:
    MariaDbDriver(const std::string& file, const std::string& package, bool embedded)
        : file_(file), embedded_(embedded)
    {
        library_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library_)
            throw LibraryError("Cannot load the " +
                               std::string(embedded ? "embedded MariaDB server library "
                                                    : "MariaDB client library ") +
                               file + " (" + dlerror() + "): install the " + package +
                               " package.");
        // Never closed: the library must outlive every handle it gave out.
        bind(library_, file, "mysql_server_init", api_.server_init);
        bind(library_, file, "mysql_get_client_info", api_.client_info);
        bind(library_, file, "mysql_init", api_.init);
        bind(library_, file, "mysql_options", api_.options);
        bind(library_, file, "mysql_real_connect", api_.real_connect);
        bind(library_, file, "mysql_close", api_.close);
        bind(library_, file, "mysql_error", api_.error);
        bind(library_, file, "mysql_errno", api_.errnum);
        bind(library_, file, "mysql_real_query", api_.real_query);
        bind(library_, file, "mysql_use_result", api_.use_result);
        bind(library_, file, "mysql_num_fields", api_.num_fields);
        bind(library_, file, "mysql_fetch_field_direct", api_.fetch_field_direct);
        bind(library_, file, "mysql_fetch_row", api_.fetch_row);
        bind(library_, file, "mysql_fetch_lengths", api_.fetch_lengths);
        bind(library_, file, "mysql_free_result", api_.free_result);
        api_.get_socket = reinterpret_cast<decltype(api_.get_socket)>(
            dlsym(library_, "mysql_get_socket"));
    }

    std::unique_ptr<Session> connect(const ConnectionParams& params, ConnectInterrupt&) override
    {
        if (embedded_)
            startEmbedded(params.embeddedDataDir);
        else
            startClient();
        MYSQL* mysql = api_.init(nullptr);
        if (!mysql)
            throw DatabaseError("Cannot prepare a MySQL connection: out of memory.", 0);
        if (embedded_)
            api_.options(mysql, MYSQL_OPT_USE_EMBEDDED_CONNECTION, nullptr);
        api_.options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const unsigned connectTimeout = static_cast<unsigned>(params.connectTimeout);
        const unsigned readTimeout = static_cast<unsigned>(params.readTimeout);
        if (!embedded_) {
            api_.options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
            api_.options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
            api_.options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
        }
        const long start = seconds();
        // No port and no socket: "localhost" is the default socket, any
        // other host the default TCP port.
        const std::string host = withoutBrackets(params.hostName);
        if (!api_.real_connect(mysql, host.c_str(), params.user.c_str(),
                               params.password.c_str(), params.database.c_str(), 0, nullptr,
                               0)) {
            const long waited = seconds() - start;
            const std::string reason =
                !embedded_ && waited >= params.connectTimeout
                    ? "the server did not answer within " + std::to_string(waited) +
                          " s. Check the Database machine and that its database server is "
                          "running; ConnectTimeout in the [Network] settings sets how long to "
                          "wait"
                    : serverMessage(api_, mysql);
            const std::string message =
                "Cannot connect to database " + quoted(params.database) +
                (embedded_ ? " in the embedded engine" : " on " + quoted(params.hostName)) +
                " as user " + quoted(params.user) + ": " + reason + ".";
            const int code = static_cast<int>(api_.errnum(mysql));
            api_.close(mysql);
            throw DatabaseError(message, code);
        }
        auto session = std::make_unique<MariaDbSession>(api_, mysql, params.readTimeout);
        if (!embedded_) {
            const std::string setting =
                "SET SESSION net_write_timeout = " + std::to_string(writeWaitSeconds);
            if (api_.real_query(mysql, setting.data(), setting.size()) != 0)
                throw DatabaseError("Cannot prepare the connection: " +
                                        serverMessage(api_, mysql) + ".",
                                    static_cast<int>(api_.errnum(mysql)));
        }
        return session;
    }

private:
    void startClient()
    {
        if (started_)
            return;
        if (api_.server_init(0, nullptr, nullptr) != 0)
            throw LibraryError("The MariaDB client library " + file_ + " failed to initialise.");
        started_ = true;
    }

    void startEmbedded(const std::string& dataDir)
    {
        if (started_) {
            if (dataDir != dataDir_)
                throw UsageError("The embedded engine already runs on the data directory " +
                                 quoted(dataDir_) + "; restart the program to use " +
                                 quoted(dataDir) + ".");
            return;
        }
        if (!failure_.empty())
            throw LibraryError(failure_);
        struct stat info;
        if (dataDir.empty() || stat(dataDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            throw UsageError("The embedded engine's data directory " + quoted(dataDir) +
                             " does not exist: create it, or set DataDir in the "
                             "[EmbeddedMySQL] group of the settings.");
        for (const char* file : {"/ibdata1", "/aria_log_control"}) {
            // The engine would create what is missing, in a folder it must only read.
            if (access((dataDir + file).c_str(), F_OK) != 0)
                throw UsageError("The folder " + quoted(dataDir) +
                                 " is not the data directory of a MariaDB server: it has no " +
                                 (file + 1) +
                                 ". Set DataDir in the [EmbeddedMySQL] group of the settings "
                                 "to such a directory.");
            if (lockedByAnotherProcess(dataDir + file))
                throw UsageError("The data directory " + quoted(dataDir) +
                                 " is in use by a running database server: stop that server, "
                                 "or connect to it with the protocol \"mysql\".");
        }
        temporary_ = std::make_unique<PrivateDirectory>();
        const std::string& temporary = temporary_->path();
        // Read-only wherever the engine allows it; what it still writes goes
        // to the private folder. Automatic repair of MyISAM and Aria tables
        // would rewrite them.
        std::vector<std::string> args = {
            "quarnel",
            "--no-defaults",
            "--datadir=" + dataDir,
            "--innodb-read-only",
            "--tmpdir=" + temporary,
            "--log-ddl-recovery=" + temporary + "/ddl_recovery.log",
            "--myisam-recover-options=OFF",
            "--aria-recover-options=OFF",
            "--innodb-buffer-pool-size=16M",
            "--innodb-log-buffer-size=1M",
            "--log-warnings=0",
        };
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        static const char* groups[] = {"quarnel_embedded", nullptr};
        int status = 0;
        const std::string messages =
            copyStandardError(temporary + "/start.log", [&] {
                status = api_.server_init(static_cast<int>(args.size()), argv.data(),
                                          const_cast<char**>(groups));
            });
        // The engine cannot be started a second time in one process, not
        // even after a failed start: remember the failure instead.
        if (status != 0) {
            failure_ = startFailure(dataDir, engineErrors(messages));
            throw LibraryError(failure_);
        }
        dataDir_ = dataDir;
        started_ = true;
    }

    std::string startFailure(const std::string& dataDir, const std::vector<std::string>& errors)
    {
        for (const auto& error : errors) {
            // InnoDB refuses to recover or upgrade its files when read-only.
            if (error.find("InnoDB") != std::string::npos &&
                error.find("Read only transaction") != std::string::npos) {
                std::string version = api_.client_info();
                version = version.substr(0, version.find('-'));
                return "The embedded MariaDB engine cannot open the data directory " +
                       quoted(dataDir) +
                       " read-only: its InnoDB files need crash recovery (its server was not "
                       "stopped cleanly, or it was copied while the server ran) or an upgrade. "
                       "Start a MariaDB server " +
                       version +
                       " on it once so that it recovers, stop that server cleanly, then restart "
                       "this program.";
            }
        }
        return "The embedded MariaDB engine could not start on the data directory " +
               quoted(dataDir) + ": " +
               (errors.empty() ? std::string("it gave no reason") : quoted(errors.front(), 240)) +
               ". Restart the program after fixing the cause.";
    }

    std::string file_;
    bool embedded_;
    void* library_ = nullptr;
    MariaDbApi api_{};
    bool started_ = false;
    std::string dataDir_;
    std::string failure_;
    std::unique_ptr<PrivateDirectory> temporary_;
};

}  // namespace

std::shared_ptr<Driver> loadMariaDbDriver(const std::string& libraryFile,
                                          const std::string& package, bool embedded)
{
    // One driver per library for the whole process: the libraries keep
    // process-wide state of their own and must be initialised only once.
    static std::mutex guard;
    static std::map<std::string, std::shared_ptr<Driver>> loaded;
    const std::lock_guard lock(guard);
    auto& driver = loaded[libraryFile];
    if (!driver)
        driver = std::make_shared<MariaDbDriver>(libraryFile, package, embedded);
    return driver;
}

std::shared_ptr<Driver> loadClientDriver(const std::string& protocol)
{
    if (protocol == "mysql" || protocol == "mysql-4.1" || protocol == "mysql-5")
        return loadMariaDbDriver("libmariadb.so.3", "libmariadb3", false);
    if (protocol == "mysqld-4.1" || protocol == "mysqld-5")
        return loadMariaDbDriver("libmariadbd.so.19", "libmariadbd19", true);
    if (protocol == "firebird-1.0" || protocol == "firebird-1.5" || protocol == "firebird-2.0" ||
        protocol == "interbase-5" || protocol == "interbase-6")
        return loadFirebirdDriver(false);
    if (protocol == "firebirdd-1.5" || protocol == "firebirdd-2.0")
        return loadFirebirdDriver(true);
    throw LibraryError("Unknown database protocol \"" + protocol + "\".");
}

}  // namespace quarnel::gamedb
