/*
 * Sends a query over one MariaDB connection and streams the rows back one at a time, turning a
 * failed library call into a DatabaseError whose text tells an interruption, a timeout and a lost
 * connection apart. makeMariaDbSession wraps the connected handle in a session, whose openCursor
 * runs the SQL and gives the unbuffered result to a cursor. Session and cursor share one Link,
 * which the session owns, so a cursor must be destroyed before its session.
 */
#include "MariaDbSession.h"

#include <sys/socket.h>

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "TextValues.h"
#include "WaitText.h"

namespace quarnel::gamedb {

namespace {

constexpr unsigned serverGone = 2006;
constexpr unsigned lostConnection = 2013;

// One connection to a server and what its errors need to be explained.
struct Link {
    const MariaDbApi& api;
    MYSQL* mysql;
    // Stays -1 when there is no descriptor to shut down; interrupt() then only sets the flag.
    int socket = -1;
    int readTimeout = 0;
    std::string networkGroup;
    std::atomic<bool> interrupted = false;

    // Throws the error of the last call, which began at `callStart`; the
    // call before it returned at `previousReturn`.
    [[noreturn]] void fail(const std::string& what, long callStart, long previousReturn) const
    {
        const unsigned code = api.errnum(mysql);
        std::string message = what + ": " + serverMessage(api, mysql);
        // Tested before the code: shutting the socket down makes the pending call fail like a lost
        // connection, which would otherwise be blamed on the server.
        if (interrupted)
            message = what + ": the connection was interrupted";
        else if (code == lostConnection || code == serverGone) {
            const long now = coarseSeconds();
            // With a readTimeout of 30, a call that fails 30 s or more after it began is a
            // timeout; one that fails after 5 s is a lost connection.
            if (readTimeout > 0 && now - callStart >= readTimeout)
                throw DatabaseError(what + ": " + readWaitText(now - callStart, networkGroup),
                                    static_cast<int>(code));
            if (callStart - previousReturn >= writeWaitSeconds)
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
        : link_(link), result_(result), lastReturn_(coarseSeconds())
    {
        const unsigned count = link_.api.num_fields(result_);
        names_.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            names_.emplace_back(link_.api.fetch_field_direct(result_, i)->name);
    }
    // Freeing an unbuffered result first reads the rows still unfetched, so this can take time
    // after an early stop, and it needs the connection to be still open.
    ~MariaDbCursor() override { link_.api.free_result(result_); }

    int columnCount() const override { return static_cast<int>(names_.size()); }
    std::string_view columnName(int column) const override { return names_[column]; }

    bool fetch() override
    {
        const long start = coarseSeconds();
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
    // Valid only after fetch() returned true, and until the next fetch(). An SQL NULL comes back
    // as a null pointer, an empty string as a non-null one with length 0.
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
    MariaDbSession(const MariaDbApi& api, MariaDbHandle mysql, int readTimeout,
                   std::string networkGroup)
        : mysql_(std::move(mysql)),
          link_{api, mysql_.get(),
                api.get_socket ? static_cast<int>(api.get_socket(mysql_.get())) : -1, readTimeout,
                std::move(networkGroup)}
    {
    }

    std::unique_ptr<Cursor> openCursor(const std::string& sql) override
    {
        const auto& api = link_.api;
        MYSQL* mysql = link_.mysql;
        const long start = coarseSeconds();
        // Passing `start` twice makes the pause 0, so a failing query is never blamed on paused
        // output.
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
        // Set before the shutdown, so that a call woken by it finds the flag. Nothing here clears
        // it: later failures on this session also read as interrupted.
        link_.interrupted = true;
        // Shut down, not closed: the library still owns the descriptor, and its number must not be
        // reused under it.
        if (link_.socket >= 0)
            ::shutdown(link_.socket, SHUT_RDWR);
    }

private:
    // Must stay declared before link_, whose initializer reads the handle from it.
    MariaDbHandle mysql_;
    Link link_;
};

}  // namespace

std::unique_ptr<Session> makeMariaDbSession(const MariaDbApi& api, MariaDbHandle mysql,
                                            int readTimeout, std::string networkGroup)
{
    return std::make_unique<MariaDbSession>(api, std::move(mysql), readTimeout,
                                            std::move(networkGroup));
}

}  // namespace quarnel::gamedb
