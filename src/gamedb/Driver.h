// The seam between the connection and query of this library and one client
// library. A Driver opens Sessions; a Session runs one statement at a time
// and hands out its result as a forward-only Cursor that streams rows.
//
// Drivers are found by protocol name (see ClientLibraries.h); tests may
// supply their own through a DriverLoader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace quarnel::gamedb {

// Where the values of a connection came from, as the messages that send the
// user back there name them. The caller fills it in: this layer knows no
// field of a window and no section of a settings file.
struct ValueSources {
    // The place where the host was given, as messages name it.
    std::string hostField;
    // The settings file, empty when none was read (the factory values).
    std::string settingsFile;
    // The groups of that file, by name without brackets, that hold
    // Database, User and Password; DataDir; ConnectTimeout and ReadTimeout.
    std::string accountGroup;
    std::string dataDirGroup;
    std::string networkGroup;
};

struct ConnectionParams {
    std::string protocol;
    std::string hostName;
    std::string database;
    std::string user;
    std::string password;
    // Data directory of an embedded engine; unused by client-server protocols.
    std::string embeddedDataDir;
    // The unix socket of a local MariaDB server, reached when the host is
    // "localhost" or empty without a port; empty for the library's default.
    std::string socket;
    // Where the values above and the timeouts came from, for messages.
    ValueSources sources;
    // Seconds to wait for a server to answer a connect, and for each answer
    // during a query: a server that stops answering fails the call then.
    int connectTimeout = 10;
    int readTimeout = 300;
};

class Cursor {
public:
    virtual ~Cursor() = default;

    virtual int columnCount() const = 0;
    virtual std::string_view columnName(int column) const = 0;

    // Makes the next row current. Returns false once the rows are used up.
    // Throws DatabaseError when the rows cannot be read (never an early end).
    virtual bool fetch() = 0;

    // Values of the current row. REQUIRES: the last fetch() returned true.
    // NULL reads as 0, empty text or day 0. The text stays valid until the
    // next fetch(). Throws ConversionError when the value has another type.
    virtual std::int32_t integer(int column) const = 0;
    virtual std::string_view text(int column) const = 0;
    virtual DateTime dateTime(int column) const = 0;
    // Whether the value is NULL, for the few reads that must tell NULL from
    // what it reads as.
    virtual bool isNull(int column) const = 0;
};

class Session {
public:
    virtual ~Session() = default;
    // Runs sql and returns its result. At most one cursor is open at a time.
    virtual std::unique_ptr<Cursor> openCursor(const std::string& sql) = 0;

    // Makes a call that waits for the server return at once with an error,
    // and every later call fail. Safe to call from another thread while a
    // call runs, not from a signal handler. An embedded engine that can
    // cancel its running call does so; one that cannot does nothing.
    virtual void interrupt() noexcept {}
};

// Lets another thread end a connect that is still waiting. The connecting
// driver installs a canceller for as long as it can cut its connect short
// (a network connect: shut its socket down); an embedded engine's start
// cannot be cut short and installs none.
class ConnectInterrupt {
public:
    // Another thread, any time: marks the connect interrupted and runs the
    // canceller, if one is installed. Returns whether one was, that is,
    // whether the connect will end soon. Not for signal handlers.
    bool interrupt() noexcept
    {
        const std::lock_guard lock(guard_);
        interrupted_ = true;
        if (!cancel_)
            return false;
        cancel_();
        return true;
    }
    bool interrupted() const noexcept
    {
        const std::lock_guard lock(guard_);
        return interrupted_;
    }
    // The connecting thread. A canceller installed after an interrupt runs
    // at once. REQUIRES: `cancel` is noexcept in effect and quick.
    void setCanceller(std::function<void()> cancel)
    {
        const std::lock_guard lock(guard_);
        cancel_ = std::move(cancel);
        if (interrupted_ && cancel_)
            cancel_();
    }
    void clearCanceller()
    {
        const std::lock_guard lock(guard_);
        cancel_ = nullptr;
    }

private:
    mutable std::mutex guard_;
    bool interrupted_ = false;
    std::function<void()> cancel_;
};

class Driver {
public:
    virtual ~Driver() = default;
    // Opens a session. A driver that can cut its connect short installs a
    // canceller in `interrupt` while it waits, and fails with
    // InterruptedError once it has been used.
    virtual std::unique_ptr<Session> connect(const ConnectionParams& params,
                                             ConnectInterrupt& interrupt) = 0;
};

// Chooses and loads the driver for a protocol name.
using DriverLoader = std::function<std::shared_ptr<Driver>(const std::string& protocol)>;

}  // namespace quarnel::gamedb
