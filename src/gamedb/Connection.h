// The connection to the game database: the settings a run gives it, and
// connect/disconnect. The client library is chosen by protocol name and
// loaded on the first connect (see ClientLibraries.h).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Driver.h"

namespace quarnel::gamedb {

class ReadOnlyQuery;

class Connection {
public:
    // The default loader picks a vendor client library by protocol name.
    Connection();
    explicit Connection(DriverLoader loader);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setProtocol(std::string value) { params_.protocol = std::move(value); }
    void setHostName(std::string value) { params_.hostName = std::move(value); }
    void setDatabase(std::string value) { params_.database = std::move(value); }
    void setUser(std::string value) { params_.user = std::move(value); }
    void setPassword(std::string value) { params_.password = std::move(value); }
    void setEmbeddedDataDir(std::string value) { params_.embeddedDataDir = std::move(value); }
    void setSocket(std::string value) { params_.socket = std::move(value); }
    // Where the host, the values above and the timeouts came from, as
    // messages name them (see ValueSources).
    void setSources(ValueSources value) { params_.sources = std::move(value); }
    // Whole seconds to wait for a connect, and for each answer during a query.
    void setTimeouts(int connect, int read)
    {
        params_.connectTimeout = connect;
        params_.readTimeout = read;
    }

    // Checks the host first (see HostName.h). Does nothing when connected.
    // On failure the connection stays closed.
    void connect();
    // Closes every query on this connection first. Does nothing when not
    // connected.
    void disconnect();
    bool connected() const { return session_ != nullptr; }

    // Makes a call that waits for the server fail at once, and every later
    // one until disconnect(). During connect() it cuts the connect short
    // where the driver can (see ConnectInterrupt). May be called from
    // another thread (not from a signal handler); does nothing when neither
    // connecting nor connected. Returns false only while a connect runs
    // that cannot be cut short (an embedded engine's start): a caller that
    // must end soon may then end the process, as nothing was read yet.
    bool interrupt();

    // REQUIRES: connected().
    Session& session();

private:
    friend class ReadOnlyQuery;  // registers itself, so disconnect() can close it

    DriverLoader loader_;
    ConnectionParams params_;
    std::shared_ptr<Driver> driver_;
    // Guards session_ and connecting_ against interrupt() from another thread.
    std::mutex sessionGuard_;
    std::unique_ptr<Session> session_;
    // The connect in progress, if any.
    ConnectInterrupt* connecting_ = nullptr;
    std::vector<ReadOnlyQuery*> queries_;
};

}  // namespace quarnel::gamedb
