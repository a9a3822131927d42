// An in-memory stand-in for a client library, for tests of the logic above
// the database layer: each SQL text it knows maps to a table of text cells
// (std::nullopt is NULL). Unknown SQL fails like a server would, and a
// result may be told to fail after a number of rows.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gamedb/Driver.h"

namespace quarnel::testing {

using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

struct Table {
    std::vector<std::string> columns;
    std::vector<Row> rows;
    // Fetching row number failAt (0-based) throws a DatabaseError.
    int failAt = -1;
};

class MemoryDriver : public gamedb::Driver {
public:
    std::map<std::string, Table> results;
    std::vector<std::string> queriesRun;
    std::string failConnectWith;  // non-empty: connect() throws this
    int connects = 0;
    int openCursors = 0;
    int openSessions = 0;
    // Calls of interrupt() on its sessions.
    int interrupts = 0;
    // Set when a session ends while a cursor of it is still open.
    bool cursorOutlivedSession = false;

    std::unique_ptr<gamedb::Session> connect(const gamedb::ConnectionParams& params,
                                             gamedb::ConnectInterrupt& interrupt) override;
    gamedb::ConnectionParams lastParams;
};

// A loader that hands out `driver` for every protocol.
gamedb::DriverLoader loaderFor(std::shared_ptr<gamedb::Driver> driver);

}  // namespace quarnel::testing
