// Driver over MariaDB Connector/C or the embedded MariaDB server, both
// reached through dlopen. Only opaque handles and the option numbers that
// both libraries share are used, so one set of declarations serves both.

#include <dlfcn.h>
#include <fcntl.h>
#include <mysql.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ClientLibraries.h"
#include "Error.h"
#include "HostName.h"
#include "MessageText.h"
#include "TextValues.h"

namespace quarnel::gamedb {

namespace {

constexpr unsigned lostConnection = 2013;

struct MariaDbApi {
    decltype(&::mysql_server_init) server_init;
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

class MariaDbCursor final : public TextCursor {
public:
    MariaDbCursor(const MariaDbApi& api, MYSQL* mysql, MYSQL_RES* result)
        : api_(api), mysql_(mysql), result_(result)
    {
        const unsigned count = api_.num_fields(result_);
        names_.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            names_.emplace_back(api_.fetch_field_direct(result_, i)->name);
    }
    ~MariaDbCursor() override { api_.free_result(result_); }

    int columnCount() const override { return static_cast<int>(names_.size()); }
    std::string_view columnName(int column) const override { return names_[column]; }

    bool fetch() override
    {
        row_ = api_.fetch_row(result_);
        if (row_) {
            lengths_ = api_.fetch_lengths(result_);
            return true;
        }
        // A NULL row is either the end or a failure such as a lost connection.
        if (api_.errnum(mysql_) != 0) {
            const unsigned code = api_.errnum(mysql_);
            throw DatabaseError("Reading the query result failed: " + serverMessage(api_, mysql_) +
                                    (code == lostConnection
                                         ? ". Check that the database server is running."
                                         : "."),
                                static_cast<int>(code));
        }
        return false;
    }

protected:
    const char* cell(int column, std::size_t& length) const override
    {
        length = lengths_[column];
        return row_[column];
    }

private:
    const MariaDbApi& api_;
    MYSQL* mysql_;
    MYSQL_RES* result_;
    MYSQL_ROW row_ = nullptr;
    unsigned long* lengths_ = nullptr;
    std::vector<std::string> names_;
};

class MariaDbSession final : public Session {
public:
    MariaDbSession(const MariaDbApi& api, MYSQL* mysql) : api_(api), mysql_(mysql) {}
    ~MariaDbSession() override { api_.close(mysql_); }

    std::unique_ptr<Cursor> openCursor(const std::string& sql) override
    {
        if (api_.real_query(mysql_, sql.data(), sql.size()) != 0)
            throw DatabaseError("The query failed: " + serverMessage(api_, mysql_) + ".",
                                static_cast<int>(api_.errnum(mysql_)));
        // Streams the rows instead of holding the whole result in memory.
        MYSQL_RES* result = api_.use_result(mysql_);
        if (!result) {
            if (api_.errnum(mysql_) != 0)
                throw DatabaseError("The query failed: " + serverMessage(api_, mysql_) + ".",
                                    static_cast<int>(api_.errnum(mysql_)));
            throw DatabaseError("The query returned no rows to read: it is not a SELECT.", 0);
        }
        return std::make_unique<MariaDbCursor>(api_, mysql_, result);
    }

private:
    const MariaDbApi& api_;
    MYSQL* mysql_;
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
    }

    std::unique_ptr<Session> connect(const ConnectionParams& params) override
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
        // No port and no socket: "localhost" is the default socket, any
        // other host the default TCP port.
        const std::string host = withoutBrackets(params.hostName);
        if (!api_.real_connect(mysql, host.c_str(), params.user.c_str(),
                               params.password.c_str(), params.database.c_str(), 0, nullptr,
                               0)) {
            const std::string message =
                "Cannot connect to database " + quoted(params.database) +
                (embedded_ ? " in the embedded engine" : " on " + quoted(params.hostName)) +
                " as user " + quoted(params.user) + ": " + serverMessage(api_, mysql) + ".";
            const int code = static_cast<int>(api_.errnum(mysql));
            api_.close(mysql);
            throw DatabaseError(message, code);
        }
        return std::make_unique<MariaDbSession>(api_, mysql);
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
                                 dataDir_ + "; restart the program to use " + dataDir + ".");
            return;
        }
        if (!failure_.empty())
            throw LibraryError(failure_);
        struct stat info;
        if (dataDir.empty() || stat(dataDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            throw UsageError("The embedded engine's data directory '" + dataDir +
                             "' does not exist: create it, or set DataDir in the "
                             "[EmbeddedMySQL] group of the settings.");
        for (const char* file : {"/ibdata1", "/aria_log_control"}) {
            if (lockedByAnotherProcess(dataDir + file))
                throw UsageError("The data directory '" + dataDir +
                                 "' is in use by a running database server: stop that server, "
                                 "or connect to it with the protocol \"mysql\".");
        }
        std::vector<std::string> args = {
            "quarnel",
            "--no-defaults",
            "--datadir=" + dataDir,
            "--innodb-buffer-pool-size=16M",
            "--innodb-log-buffer-size=1M",
            "--innodb-log-file-size=8M",
            "--log-warnings=0",
        };
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        static const char* groups[] = {"quarnel_embedded", nullptr};
        // The engine cannot be started a second time in one process, not
        // even after a failed start: remember the failure instead.
        if (api_.server_init(static_cast<int>(args.size()), argv.data(),
                             const_cast<char**>(groups)) != 0) {
            failure_ = "The embedded MariaDB engine could not start on the data directory '" +
                       dataDir +
                       "'; its messages are on standard error. Restart the program after "
                       "fixing the cause.";
            throw LibraryError(failure_);
        }
        dataDir_ = dataDir;
        started_ = true;
    }

    std::string file_;
    bool embedded_;
    void* library_ = nullptr;
    MariaDbApi api_{};
    bool started_ = false;
    std::string dataDir_;
    std::string failure_;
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
