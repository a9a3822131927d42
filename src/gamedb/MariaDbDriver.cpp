// The driver over MariaDB Connector/C or the embedded MariaDB server, both
// reached through dlopen: the connect and what its failures mean. The
// session lives in MariaDbSession.cpp, the embedded engine's start in
// MariaDbEmbedded.cpp.

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "ClientLibraries.h"
#include "Errors.h"
#include "HostName.h"
#include "MariaDbApi.h"
#include "MariaDbEmbedded.h"
#include "MariaDbSession.h"
#include "SharedLibrary.h"
#include "WaitText.h"
#include "base/MessageText.h"
#include "base/UniqueFd.h"

namespace quarnel::gamedb {

namespace {

// Connector/C's numbers of the failures a connect meets most.
constexpr unsigned accessDenied = 1045;
constexpr unsigned unknownDatabase = 1049;
constexpr unsigned noLocalServer = 2002;
constexpr unsigned noServer = 2003;
constexpr unsigned unknownHost = 2005;

// An eventfd the cancelling thread writes once; the connecting thread
// polls it beside the connect's socket.
class WakeUp {
public:
    WakeUp() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    int fd() const { return fd_.get(); }
    void wake() const noexcept
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd_.get(), &one, sizeof one);
    }

private:
    UniqueFd fd_;
};

// Whether poll's answer on the connect's socket is what the library waits
// for, as the library's wait flags.
int readyFlags(const pollfd& socket, bool timedOut)
{
    int ready = timedOut ? MYSQL_WAIT_TIMEOUT : 0;
    if (socket.revents & (POLLIN | POLLHUP | POLLERR))
        ready |= MYSQL_WAIT_READ;
    if (socket.revents & (POLLOUT | POLLHUP | POLLERR))
        ready |= MYSQL_WAIT_WRITE;
    if (socket.revents & POLLPRI)
        ready |= MYSQL_WAIT_EXCEPT;
    return ready;
}

class MariaDbDriver final : public Driver {
public:
    MariaDbDriver(const std::string& file, const std::string& package, bool embedded)
        : library_(file,
                   embedded ? "embedded MariaDB server library" : "MariaDB client library",
                   package),
          api_(library_), embedded_(embedded)
    {
        if (embedded_)
            engine_ = std::make_unique<EmbeddedEngine>(api_);
    }

    std::unique_ptr<Session> connect(const ConnectionParams& params,
                                     ConnectInterrupt& interrupt) override
    {
        if (interrupt.interrupted())
            throw InterruptedError(interruptedText(params));
        // Until the connect waits on its socket an interrupt only marks it,
        // which is checked before it waits; the embedded engine's start
        // gets no canceller, as nothing can cut it short.
        const bool stepwise = !embedded_ && api_.canConnectStepwise();
        if (stepwise)
            interrupt.setCanceller([] {});
        const struct Uninstall {
            ConnectInterrupt& interrupt;
            ~Uninstall() { interrupt.clearCanceller(); }
        } uninstall{interrupt};
        if (embedded_)
            engine_->start(params.embeddedDataDir, params.sources);
        else
            startClient();
        MariaDbHandle handle(api_.init(nullptr), MariaDbClose{&api_});
        if (!handle)
            throw DatabaseError("Cannot prepare a MySQL connection: out of memory.", 0);
        MYSQL* mysql = handle.get();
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
        const auto start = std::chrono::steady_clock::now();
        const bool connected = stepwise ? connectStepwise(mysql, params, interrupt)
                                        : connectAtOnce(mysql, params);
        if (interrupt.interrupted())
            throw InterruptedError(interruptedText(params));
        if (!connected) {
            const std::string message = connectFailure(
                mysql, params,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            throw DatabaseError(message, static_cast<int>(api_.errnum(mysql)));
        }
        auto session = makeMariaDbSession(api_, std::move(handle), params.readTimeout,
                                          params.sources.networkGroup);
        if (!embedded_) {
            Session& prepared = *session;
            interrupt.setCanceller([&prepared] { prepared.interrupt(); });
            const std::string setting =
                "SET SESSION net_write_timeout = " + std::to_string(writeWaitSeconds);
            const bool set = api_.real_query(mysql, setting.data(), setting.size()) == 0;
            // Before the session can go, with an error below.
            interrupt.clearCanceller();
            if (interrupt.interrupted())
                throw InterruptedError(interruptedText(params));
            if (!set)
                throw DatabaseError("Cannot prepare the connection: " +
                                        serverMessage(api_, mysql) + ".",
                                    static_cast<int>(api_.errnum(mysql)));
        }
        return session;
    }

private:
    // The embedded engine gets no host: whatever the field holds is not its.
    bool connectAtOnce(MYSQL* mysql, const ConnectionParams& params)
    {
        const ServerAddress server = embedded_ ? ServerAddress{} : serverAddress(mysql, params);
        return api_.real_connect(mysql, embedded_ ? nullptr : server.host.c_str(),
                                 params.user.c_str(), params.password.c_str(),
                                 params.database.c_str(), server.port, server.socket(),
                                 0) != nullptr;
    }

    // The same connect run step by step, so that `interrupt` can end it
    // while it waits for the server: the waiting socket is then shut down
    // and the library fails its connect at once.
    bool connectStepwise(MYSQL* mysql, const ConnectionParams& params,
                         ConnectInterrupt& interrupt)
    {
        const WakeUp wakeUp;
        if (wakeUp.fd() < 0)
            throw DatabaseError("Cannot prepare a MySQL connection that a stop can end: " +
                                    std::string(std::strerror(errno)) +
                                    ". Close other programs or raise the limit of open files.",
                                0);
        api_.options(mysql, MYSQL_OPT_NONBLOCK, nullptr);
        // Runs at once when an interrupt came before.
        interrupt.setCanceller([&wakeUp] { wakeUp.wake(); });
        const struct Uninstall {
            ConnectInterrupt& interrupt;
            ~Uninstall() { interrupt.setCanceller([] {}); }
        } uninstall{interrupt};

        // The library bounds the connect itself; this bound only keeps a
        // library that forgets to from waiting for ever.
        const long deadline = coarseSeconds() + params.connectTimeout + 5;
        const ServerAddress server = serverAddress(mysql, params);
        MYSQL* result = nullptr;
        int status = api_.real_connect_start(&result, mysql, server.host.c_str(),
                                             params.user.c_str(), params.password.c_str(),
                                             params.database.c_str(), server.port,
                                             server.socket(), 0);
        bool cut = false;
        while (status != 0) {
            const int socket = static_cast<int>(api_.get_socket(mysql));
            if (cut && socket >= 0)
                ::shutdown(socket, SHUT_RDWR);
            pollfd waits[2] = {
                {socket, 0, 0},
                {wakeUp.fd(), POLLIN, 0},
            };
            if (status & MYSQL_WAIT_READ)
                waits[0].events |= POLLIN;
            if (status & MYSQL_WAIT_WRITE)
                waits[0].events |= POLLOUT;
            if (status & MYSQL_WAIT_EXCEPT)
                waits[0].events |= POLLPRI;
            const long left = std::max(0L, deadline - coarseSeconds());
            int timeout = static_cast<int>(std::min(left * 1000, 3600'000L));
            if (status & MYSQL_WAIT_TIMEOUT)
                timeout = std::min(timeout, static_cast<int>(api_.timeout_value_ms(mysql)));
            // Once cut, the socket is shut down and answers at once; a
            // woken wait without a socket is retried as the library asks.
            const int count = cut ? poll(waits, 1, 0) : poll(waits, 2, timeout);
            if (count < 0 && errno == EINTR)
                continue;
            if (!cut && (waits[1].revents & POLLIN || left == 0)) {
                cut = true;
                if (socket >= 0)
                    ::shutdown(socket, SHUT_RDWR);
                continue;
            }
            int ready = readyFlags(waits[0], count == 0);
            if (cut)
                ready |= status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_TIMEOUT);
            status = api_.real_connect_cont(&result, mysql, ready);
        }
        return result != nullptr;
    }

    // Where a connect goes, as the library takes it.
    struct ServerAddress {
        std::string host;
        unsigned port = 0;
        std::string socketPath;  // empty: the library's default socket
        const char* socket() const { return socketPath.empty() ? nullptr : socketPath.c_str(); }
    };

    // A socket path in the host field is that socket. Otherwise the library
    // reaches "localhost" (or no host) through a socket, the one of the
    // settings or else its default (MYSQL_UNIX_PORT when it is set), and
    // any other host on the default TCP port (MYSQL_TCP_PORT when it is
    // set). It would take "localhost" for its socket whatever the port, so
    // a port given asks for TCP.
    ServerAddress serverAddress(MYSQL* mysql, const ConnectionParams& params) const
    {
        if (isSocketPath(params.hostName)) {
            const unsigned socket = MYSQL_PROTOCOL_SOCKET;
            api_.options(mysql, MYSQL_OPT_PROTOCOL, &socket);
            return {"localhost", 0, params.hostName};
        }
        const HostAndPort host = splitHost(params.hostName);
        if (host.port != 0) {
            const unsigned tcp = MYSQL_PROTOCOL_TCP;
            api_.options(mysql, MYSQL_OPT_PROTOCOL, &tcp);
            return {host.name, host.port, ""};
        }
        return {host.name, 0, isLocal(params) ? params.socket : ""};
    }

    // The host is reached through a socket: the default one or Socket's.
    static bool isLocal(const ConnectionParams& params)
    {
        return params.hostName.empty() || params.hostName == "localhost";
    }

    void startClient()
    {
        if (clientStarted_)
            return;
        if (api_.server_init(0, nullptr, nullptr) != 0)
            throw LibraryError("The MariaDB client library " + library_.file() +
                               " failed to initialise.");
        clientStarted_ = true;
    }

    std::string where(const ConnectionParams& params) const
    {
        return embedded_ ? " in the embedded engine" : " on " + quarnel::quoted(params.hostName);
    }

    std::string interruptedText(const ConnectionParams& params) const
    {
        return "The connect to database " + quarnel::quoted(params.database) + where(params) +
               " was interrupted before it was complete: nothing was read.";
    }

    std::string connectFailure(MYSQL* mysql, const ConnectionParams& params, double waited) const
    {
        const ValueSources& sources = params.sources;
        const std::string head = "Cannot connect to database " + quarnel::quoted(params.database) +
                                 where(params) + " as user " + quarnel::quoted(params.user) + ": ";
        // The library's clock and this one may differ by a little.
        if (!embedded_ && waited + 0.5 >= params.connectTimeout)
            return head +
                   connectWaitText(std::lround(waited), sources.hostField, sources.networkGroup);
        const std::string group = settingsGroup(sources.accountGroup, sources.settingsFile);
        std::string message = head + serverMessage(api_, mysql) + ".";
        switch (api_.errnum(mysql)) {
        case accessDenied:
            return message + " Check User and Password in " + group + ".";
        case unknownDatabase:
            return message + " Set Database in " + group + " to a database of that server.";
        case unknownHost:
            return message + " Check " + sources.hostField + ".";
        case noLocalServer:
        case noServer:
            // The library gives either number for either kind of connect.
            return message + noServerAdvice(params, group);
        default:
            return message;
        }
    }

    // What to check when no server answered, by the way it was reached;
    // `group` is where the account's settings are.
    static std::string noServerAdvice(const ConnectionParams& params, const std::string& group)
    {
        const ValueSources& sources = params.sources;
        const char* const running = " No MySQL server answered on that socket: check that it is "
                                    "running and that ";
        if (isSocketPath(params.hostName))
            return running + sources.hostField + " names its socket (the server's socket "
                   "setting).";
        if (isLocal(params) && !params.socket.empty())
            return running + ("Socket in " + group) + " names its socket (the server's socket "
                   "setting).";
        if (isLocal(params))
            return " No MySQL server answered on this machine's default socket: check that it "
                   "is running. If it listens on another socket, set Socket in " + group +
                   " to that socket's path, or give the path as " + sources.hostField +
                   ". To read a MariaDB data "
                   "directory without a server, choose the protocol \"mysqld-5\" and set "
                   "DataDir in " + settingsGroup(sources.dataDirGroup, sources.settingsFile) + ".";
        const unsigned port = splitHost(params.hostName).port;
        return " No MySQL server answered: check that it is running on that machine, that " +
               sources.hostField + " names it, and that the network reaches " +
               (port != 0 ? "port " + std::to_string(port)
                          : "its port (3306 unless its server says otherwise; give another one "
                            "after a slash, as in db.arena.lan/3307)") +
               ".";
    }

    SharedLibrary library_;
    MariaDbApi api_;
    bool embedded_;
    bool clientStarted_ = false;
    std::unique_ptr<EmbeddedEngine> engine_;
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

}  // namespace quarnel::gamedb
