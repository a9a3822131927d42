// The connection to the game database: the settings a run gives it, and
// connect/disconnect. The client library is chosen by protocol name and
// loaded on the first connect (see ClientLibraries.h).
#pragma once

#include <memory>
#include <string>

#include "Driver.h"

namespace quarnel::gamedb {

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
    void setConnectTimeout(int seconds) { params_.connectTimeout = seconds; }
    void setReadTimeout(int seconds) { params_.readTimeout = seconds; }
    const ConnectionParams& params() const { return params_; }

    // Does nothing when connected. On failure the connection stays closed.
    void connect();
    // Does nothing when not connected.
    void disconnect();
    bool connected() const { return session_ != nullptr; }

    // REQUIRES: connected().
    Session& session();

private:
    DriverLoader loader_;
    ConnectionParams params_;
    std::shared_ptr<Driver> driver_;
    std::unique_ptr<Session> session_;
};

}  // namespace quarnel::gamedb
