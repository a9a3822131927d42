/*
 * Turns a canned table into a live result. connect() gives a session that looks its SQL up by
 * exact text, and the cursor walks the table found. Sessions and cursors keep references into the
 * driver, so it must outlive them, and a table must stay unchanged while a cursor reads it.
 */
#include "MemoryDriver.h"

#include "gamedb/Errors.h"
#include "gamedb/TextValues.h"

namespace quarnel::testing {

namespace {

class MemoryCursor final : public gamedb::TextCursor {
public:
    MemoryCursor(MemoryDriver& driver, const Table& table) : driver_(driver), table_(table)
    {
        ++driver_.openCursors;
    }
    ~MemoryCursor() override { --driver_.openCursors; }

    int columnCount() const override { return static_cast<int>(table_.columns.size()); }
    std::string_view columnName(int column) const override { return table_.columns[column]; }

    bool fetch() override
    {
        ++row_;
        // Tested before the end of the table: with 2 rows, failAt = 2 fails the fetch that would
        // have reported the end. The default of -1 never matches, as row_ is at least 0 here.
        if (row_ == table_.failAt)
            throw gamedb::DatabaseError("Reading the query result failed: Lost connection", 2013);
        return row_ < static_cast<int>(table_.rows.size());
    }

protected:
    const char* cell(int column, std::size_t& length) const override
    {
        // Valid only after a fetch() that returned true; before the first one row_ is -1.
        const Cell& value = table_.rows[row_][column];
        if (!value)
            return nullptr;
        length = value->size();
        return value->data();
    }

private:
    MemoryDriver& driver_;
    const Table& table_;
    int row_ = -1;
};

class MemorySession final : public gamedb::Session {
public:
    explicit MemorySession(MemoryDriver& driver) : driver_(driver) { ++driver_.openSessions; }
    ~MemorySession() override
    {
        --driver_.openSessions;
        if (driver_.openCursors > 0)
            driver_.cursorOutlivedSession = true;
    }

    std::unique_ptr<gamedb::Cursor> openCursor(const std::string& sql) override
    {
        // Recorded before the lookup, so unknown SQL is listed too.
        driver_.queriesRun.push_back(sql);
        const auto found = driver_.results.find(sql);
        if (found == driver_.results.end())
            throw gamedb::DatabaseError("The query failed: no table for " + sql, 1146);
        return std::make_unique<MemoryCursor>(driver_, found->second);
    }
    void interrupt() noexcept override { ++driver_.interrupts; }

private:
    MemoryDriver& driver_;
};

}  // namespace

std::unique_ptr<gamedb::Session> MemoryDriver::connect(const gamedb::ConnectionParams& params,
                                                       gamedb::ConnectInterrupt&)
{
    // Noted before the possible throw, so failed attempts count as well.
    lastParams = params;
    ++connects;
    if (!failConnectWith.empty())
        throw gamedb::DatabaseError(failConnectWith, 2002);
    return std::make_unique<MemorySession>(*this);
}

gamedb::DriverLoader loaderFor(std::shared_ptr<gamedb::Driver> driver)
{
    return [driver](const std::string&) { return driver; };
}

}  // namespace quarnel::testing
