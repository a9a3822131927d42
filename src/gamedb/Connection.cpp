#include "Connection.h"

#include "ClientLibraries.h"
#include "Errors.h"
#include "HostName.h"
#include "ReadOnlyQuery.h"

namespace quarnel::gamedb {

Connection::Connection() : Connection(&loadClientDriver) {}

Connection::Connection(DriverLoader loader) : loader_(std::move(loader)) {}

Connection::~Connection() = default;

void Connection::connect()
{
    if (session_)
        return;
    checkHost(params_.hostName, params_.protocol, params_.sources.hostField);
    // Loaded once per protocol and kept: an embedded engine cannot start twice.
    auto driver = loader_(params_.protocol);
    ConnectInterrupt interrupt;
    {
        const std::lock_guard lock(sessionGuard_);
        connecting_ = &interrupt;
    }
    const struct Done {
        Connection& connection;
        ~Done()
        {
            const std::lock_guard lock(connection.sessionGuard_);
            connection.connecting_ = nullptr;
        }
    } done{*this};
    auto session = driver->connect(params_, interrupt);
    const std::lock_guard lock(sessionGuard_);
    // An interrupt that came as the connect ended holds for the session.
    if (interrupt.interrupted())
        session->interrupt();
    session_ = std::move(session);
    driver_ = std::move(driver);
}

void Connection::disconnect()
{
    // A cursor may not outlive the session it reads from.
    for (ReadOnlyQuery* query : queries_)
        query->close();
    std::unique_ptr<Session> session;
    {
        const std::lock_guard lock(sessionGuard_);
        session = std::move(session_);
    }
}

bool Connection::interrupt()
{
    const std::lock_guard lock(sessionGuard_);
    if (session_)
        session_->interrupt();
    else if (connecting_)
        return connecting_->interrupt();
    return true;
}

Session& Connection::session()
{
    if (!session_)
        throw ProgrammingError("The database connection is not open.");
    return *session_;
}

}  // namespace quarnel::gamedb
