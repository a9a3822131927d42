#include "Connection.h"

#include "ClientLibraries.h"
#include "Error.h"
#include "HostName.h"

namespace quarnel::gamedb {

Connection::Connection() : Connection(&loadClientDriver) {}

Connection::Connection(DriverLoader loader) : loader_(std::move(loader)) {}

Connection::~Connection() = default;

void Connection::connect()
{
    if (session_)
        return;
    checkHostName(params_.hostName, protocolTakesPort(params_.protocol));
    // Loaded once per protocol and kept: an embedded engine cannot start twice.
    auto driver = loader_(params_.protocol);
    session_ = driver->connect(params_);
    driver_ = std::move(driver);
}

void Connection::disconnect()
{
    session_.reset();
}

Session& Connection::session()
{
    if (!session_)
        throw UsageError("The database connection is not open.");
    return *session_;
}

}  // namespace quarnel::gamedb
