// A read-only query over a Connection: set its SQL text, open it (the first
// row becomes current), walk it with eof()/next(), read columns of the
// current row, close it. Rows stream from the server one at a time.
//
// Columns are found by name once per query with field(), case ignored, and
// read by the returned Field, so the per-row path does no name lookup.
// At end of data (an empty result, or after moving past the last row) every
// column reads as NULL does: 0, empty text or day 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Driver.h"
#include "base/DateTime.h"

namespace quarnel::gamedb {

class Connection;

struct Field {
    int index = -1;
};

class ReadOnlyQuery {
public:
    // REQUIRES: `connection` outlives the query.
    explicit ReadOnlyQuery(Connection& connection);
    ~ReadOnlyQuery();
    ReadOnlyQuery(const ReadOnlyQuery&) = delete;
    ReadOnlyQuery& operator=(const ReadOnlyQuery&) = delete;

    void setSql(std::string sql) { sql_ = std::move(sql); }

    // Runs the SQL text. REQUIRES: the connection is connected. An open
    // query is closed first. On failure the query stays closed.
    void open();
    // Does nothing when closed.
    void close();
    bool isOpen() const { return cursor_ != nullptr; }

    // REQUIRES: isOpen().
    bool eof() const { return eof_; }
    // Moves to the next row; at end of data does nothing.
    void next();

    // Throws FieldNotFound when the result has no column of that name.
    Field field(std::string_view name) const;

    std::int32_t integer(Field field) const { return eof_ ? 0 : cursor_->integer(field.index); }
    std::string_view text(Field field) const
    {
        return eof_ ? std::string_view() : cursor_->text(field.index);
    }
    DateTime dateTime(Field field) const
    {
        return eof_ ? DateTime::dayZero() : cursor_->dateTime(field.index);
    }
    // Tells a NULL from the value it reads as; true at end of data.
    bool isNull(Field field) const { return eof_ || cursor_->isNull(field.index); }

private:
    Connection& connection_;
    std::string sql_;
    std::unique_ptr<Cursor> cursor_;
    bool eof_ = true;
};

}  // namespace quarnel::gamedb
