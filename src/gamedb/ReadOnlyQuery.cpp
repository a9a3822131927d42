/*
 * Runs SQL text on a connection's session and steps a cursor over the rows, with eof_ holding what
 * the latest fetch found. Each query keeps itself in the connection's list from construction to
 * destruction.
 */
#include "ReadOnlyQuery.h"

#include <algorithm>

#include "Connection.h"
#include "Errors.h"

namespace quarnel::gamedb {

ReadOnlyQuery::ReadOnlyQuery(Connection& connection) : connection_(connection)
{
    connection_.queries_.push_back(this);
}

ReadOnlyQuery::~ReadOnlyQuery()
{
    std::erase(connection_.queries_, this);
}

void ReadOnlyQuery::open()
{
    close();
    auto cursor = connection_.session().openCursor(sql_);
    // cursor_ is set only after the first fetch, so a fetch that throws leaves the query closed.
    eof_ = !cursor->fetch();
    cursor_ = std::move(cursor);
}

void ReadOnlyQuery::close()
{
    cursor_.reset();
    eof_ = true;
}

void ReadOnlyQuery::next()
{
    if (!eof_)
        eof_ = !cursor_->fetch();
}

Field ReadOnlyQuery::field(std::string_view name) const
{
    if (!cursor_)
        throw ProgrammingError("The query is not open.");
    // Folds only A to Z, whatever the locale; other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (int i = 0; i < cursor_->columnCount(); ++i) {
        const std::string_view column = cursor_->columnName(i);
        if (std::ranges::equal(column, name, {}, lower, lower))
            return Field{i};
    }
    throw FieldNotFound("The query result has no column " + std::string(name) + ".");
}

}  // namespace quarnel::gamedb
