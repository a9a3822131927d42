/*
 * Wraps a driver in three layers, each forwarding to the object it owns and calling the hooks on
 * the way. The driver holds the only copy of the hooks made for the wrappers; its sessions and
 * cursors refer to it, so the driver must outlive both. An empty hook is skipped. steppedDriver()
 * and slowDriver() are just choices of hooks passed to watchFetches().
 */
#include "WatchedDriver.h"

#include <thread>

namespace quarnel::testing {

namespace {

class WatchedCursor final : public gamedb::Cursor {
public:
    WatchedCursor(std::unique_ptr<gamedb::Cursor> inner, const FetchHooks& hooks)
        : inner_(std::move(inner)), hooks_(hooks)
    {
    }
    ~WatchedCursor() override
    {
        // Runs before inner_ is destroyed, so the wrapped result is still open during the hook.
        // The hook must not throw: an exception leaving a destructor ends the process.
        if (hooks_.resultClosed)
            hooks_.resultClosed();
    }

    int columnCount() const override { return inner_->columnCount(); }
    std::string_view columnName(int column) const override { return inner_->columnName(column); }
    bool fetch() override
    {
        if (hooks_.beforeFetch)
            hooks_.beforeFetch();
        // If the wrapped fetch throws, afterFetch is not called, so a beforeFetch may have no
        // partner.
        const bool found = inner_->fetch();
        if (hooks_.afterFetch)
            hooks_.afterFetch(found);
        return found;
    }
    std::int32_t integer(int column) const override { return inner_->integer(column); }
    std::string_view text(int column) const override { return inner_->text(column); }
    DateTime dateTime(int column) const override { return inner_->dateTime(column); }
    bool isNull(int column) const override { return inner_->isNull(column); }

private:
    std::unique_ptr<gamedb::Cursor> inner_;
    const FetchHooks& hooks_;
};

class WatchedSession final : public gamedb::Session {
public:
    WatchedSession(std::unique_ptr<gamedb::Session> inner, const FetchHooks& hooks)
        : inner_(std::move(inner)), hooks_(hooks)
    {
    }
    ~WatchedSession() override
    {
        // As with the cursor, the wrapped session is destroyed only after this hook.
        if (hooks_.sessionClosed)
            hooks_.sessionClosed();
    }
    std::unique_ptr<gamedb::Cursor> openCursor(const std::string& sql) override
    {
        if (hooks_.beforeOpen)
            hooks_.beforeOpen();
        // The inner cursor is opened first. If that throws, no wrapper exists and resultClosed
        // never fires for this query.
        return std::make_unique<WatchedCursor>(inner_->openCursor(sql), hooks_);
    }
    // A stop must reach the wrapped session, or a watched run could not be ended now.
    void interrupt() noexcept override { inner_->interrupt(); }

private:
    std::unique_ptr<gamedb::Session> inner_;
    const FetchHooks& hooks_;
};

class WatchedDriver final : public gamedb::Driver {
public:
    WatchedDriver(std::shared_ptr<gamedb::Driver> inner, FetchHooks hooks)
        : inner_(std::move(inner)), hooks_(std::move(hooks))
    {
    }
    std::unique_ptr<gamedb::Session> connect(const gamedb::ConnectionParams& params,
                                             gamedb::ConnectInterrupt& interrupt) override
    {
        if (hooks_.beforeConnect)
            hooks_.beforeConnect();
        // A failed connect likewise leaves no session to report as closed.
        return std::make_unique<WatchedSession>(inner_->connect(params, interrupt), hooks_);
    }

private:
    std::shared_ptr<gamedb::Driver> inner_;
    FetchHooks hooks_;
};

}  // namespace

std::shared_ptr<gamedb::Driver> watchFetches(std::shared_ptr<gamedb::Driver> inner,
                                             FetchHooks hooks)
{
    return std::make_shared<WatchedDriver>(std::move(inner), std::move(hooks));
}

std::shared_ptr<gamedb::Driver> steppedDriver(std::shared_ptr<gamedb::Driver> inner,
                                              std::function<void(long row)> onRow)
{
    // Shared, because std::function may copy the lambda and all copies must advance one count. It
    // belongs to the driver and is not reset by a new query or connect: results of 3 and 2 rows
    // give 1 to 5.
    auto rows = std::make_shared<long>(0);
    FetchHooks hooks;
    hooks.afterFetch = [rows, onRow](bool found) {
        if (found)
            onRow(++*rows);
    };
    return watchFetches(std::move(inner), std::move(hooks));
}

std::shared_ptr<gamedb::Driver> slowDriver(std::shared_ptr<gamedb::Driver> inner,
                                           std::chrono::milliseconds pause)
{
    // One query of 2 rows, read to its end, takes 7 pauses: connect, open, three fetches (the last
    // finds no row), result closed, session closed.
    const auto sleep = [pause] { std::this_thread::sleep_for(pause); };
    FetchHooks hooks;
    hooks.beforeFetch = sleep;
    hooks.resultClosed = sleep;
    hooks.beforeConnect = sleep;
    hooks.beforeOpen = sleep;
    hooks.sessionClosed = sleep;
    return watchFetches(std::move(inner), std::move(hooks));
}

}  // namespace quarnel::testing
