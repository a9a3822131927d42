// The database layer and whole runs against the private MariaDB test
// server: streaming, NULLs, conversions and every kind of error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MariaDbTestSupport.h"
#include "base/MessageText.h"
#include "gamedb/Connection.h"
#include "gamedb/Errors.h"
#include "gamedb/ReadOnlyQuery.h"
#include "scan/EventLogScan.h"
#include "support/TestPasswords.h"

namespace quarnel {
namespace {

using testing::RecordingView;

// Uses the report read through the socket as the reference: the TCP run and the runs with an
// explicit port must give the same lines, which shows that the transport does not change the data.
TEST_F(MariaDbTest, SocketAndTcpGiveTheSameReport)
{
    const RunResult socket = runOn(settingsFor("vx_system"), "localhost");
    const RunResult tcp = runOn(settingsFor("vx_system"), "127.0.0.1");
    EXPECT_EQ(socket.error, "");
    EXPECT_EQ(tcp.error, "");
    EXPECT_EQ(socket.lines, tcp.lines);
    // The sample arena has dead sensors, so there are findings.
    EXPECT_GT(socket.lines.size(), 60u + 3 + 60 + 1 + 60);

    // A port after a slash is the one reached, also for localhost, which
    // then goes over TCP: port 1, where nothing listens, must fail.
    const std::string port = std::getenv("MYSQL_TCP_PORT");
    // The host is written as the user would type it, with the port after the slash. The pairs
    // differ only in the port, so a port that was ignored would let the two port 1 cases succeed.
    const struct {
        std::string host;
        bool reached;
    } cases[] = {
        {"127.0.0.1/" + port, true},
        {"localhost/" + port, true},
        {"127.0.0.1/1", false},
        {"localhost/1", false},
    };
    for (const auto& c : cases) {
        const RunResult run = runOn(settingsFor("vx_system"), c.host);
        if (c.reached) {
            EXPECT_EQ(run.error, "") << c.host;
            EXPECT_EQ(run.lines, socket.lines) << c.host;
        } else {
            // The message quotes the host field as it was typed, slash and port included, and
            // names the port taken from it separately.
            EXPECT_NE(run.error.find("on " + quarnel::quoted(c.host) + " as user 'root': "),
                      std::string::npos)
                << run.error;
            EXPECT_NE(run.error.find("the network reaches port 1."), std::string::npos)
                << run.error;
        }
    }
}

// Runs with a threshold of 1, so that games with only two hits are already reported. The expected
// text pins how missing descriptions and dates print: pack 1 has an empty label, games 8 and 9
// show 12/30/99, and a date at midnight, as in game 1234, prints without a time.
TEST_F(MariaDbTest, NullsZeroDatesAndMidnightReadAsTheyShould)
{
    const RunResult run = runOn(settingsFor("qt_edge_values"), "localhost", 1);
    EXPECT_EQ(run.error, "");
    // Packs 0 to 3 give 4, 5, 1 and 4 findings, each group closed by an empty line: 5 + 6 + 2 + 5
    // = 18 lines. The other 56 packs add one empty line each, which makes 74. The summary has 3
    // head lines, 4 counts, an empty line and 4 percentages: 12.
    ASSERT_EQ(run.lines.size(), 74u + 12u);
    const std::vector<std::string> scan(run.lines.begin(), run.lines.begin() + 74);
    std::vector<std::string> expected = {
        "Alpha: game   7 at 10/01/26 14:40:05: 2 hits on the whole pack, but no hits on the weapon.",
        "Alpha: game   7 at 10/01/26 14:40:05: 2 hits on the whole pack, but no hits on the left front shoulder.",
        "Alpha: game   7 at 10/01/26 14:40:05: 2 hits on the whole pack, but no hits on the right front shoulder.",
        "Alpha: game   7 at 10/01/26 14:40:05: 2 hits on the whole pack, but no hits on the back.",
        "",
        ": game   8 at 12/30/99: 2 hits on the whole pack, but no hits on the weapon.",
        ": game   8 at 12/30/99: 2 hits on the whole pack, but no hits on the front.",
        ": game   8 at 12/30/99: 2 hits on the whole pack, but no hits on the left front shoulder.",
        ": game   8 at 12/30/99: 2 hits on the whole pack, but no hits on the right front shoulder.",
        ": game   8 at 12/30/99: 2 hits on the whole pack, but no hits on the back.",
        "",
        "Zero date: game   9 at 12/30/99: 4 hits on the whole pack, but no hits on the back.",
        "",
        "A long description: game 1234 at 10/02/26: 2 hits on the whole pack, but no hits on the weapon.",
        "A long description: game 1234 at 10/02/26: 2 hits on the whole pack, but no hits on the front.",
        "A long description: game 1234 at 10/02/26: 2 hits on the whole pack, but no hits on the left front shoulder.",
        "A long description: game 1234 at 10/02/26: 2 hits on the whole pack, but no hits on the right front shoulder.",
    };
    expected.resize(scan.size(), "");  // pack 3's empty line, then packs 4 to 59
    EXPECT_EQ(scan, expected);
    const std::vector<std::string> summary(run.lines.begin() + 74, run.lines.end());
    // Only packs with a label or hits in the data appear here, not all 60. A percentage is the
    // zone's share of the pack's total: 3 of 7 hits on the back give 42.9%. A label longer than
    // its ten columns is not cut but pushes its row to the right.
    EXPECT_EQ(summary, (std::vector<std::string>{
        "",
        " Pack       Weapon   Front   LeftF  RightF   LeftR  RightR    Back   Total",
        "------      ------   -----   -----  ------   -----  ------    ----   -----",
        "Alpha:           0       2       0       0       0       0       0       2",
        ":                0       0       0       0       1       1       0       2",
        "Zero date:       1       1       1       1       0       0       0       4",
        "A long description:       1       1       1       1       0       0       3       7",
        "",
        "Alpha:        0.0%  100.0%    0.0%    0.0%    0.0%    0.0%    0.0%       2",
        ":             0.0%    0.0%    0.0%    0.0%   50.0%   50.0%    0.0%       2",
        "Zero date:   25.0%   25.0%   25.0%   25.0%    0.0%    0.0%    0.0%       4",
        "A long description:   14.3%   14.3%   14.3%   14.3%    0.0%    0.0%   42.9%       7",
    }));
}

// Calls the scan directly instead of through a run, so that the type of the exception can be
// checked and not only its text. Each pack of this database holds one kind of unreadable value.
TEST_F(MariaDbTest, ValuesOfTheWrongTypeAreErrorsNamingTheColumn)
{
    struct Case {
        int pack;
        const char* message;
    };
    const Case cases[] = {
        {0, "The value '3000000000' of column Event_Type lies outside the 32-bit integer range."},
        {1, "Cannot read the value 'fifteen' of column Event_Type as an integer."},
        {2, "Cannot read the value '2026-02-30 10:00:00' of column Start_Time as a date-time."},
    };
    // One connection and one query serve the three packs, so each case also shows that the query
    // can be used again after the error before it.
    gamedb::Connection connection;
    connection.setProtocol("mysql");
    connection.setHostName("localhost");
    connection.setDatabase("qt_bad_values");
    connection.setUser("root");
    connection.setPassword(testing::mariaDbPassword);
    connection.connect();
    gamedb::ReadOnlyQuery query(connection);
    const UserLocale locale("C");
    for (const auto& c : cases) {
        RecordingView view;
        HitTally tally;
        PackLabels labels;
        try {
            scanPackEvents(c.pack, ScanContext{query, view, tally, labels, locale});
            ADD_FAILURE() << "pack " << c.pack << " read without error";
        } catch (const gamedb::ConversionError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // A conversion error leaves the result open. Closing it is the caller's task, done here
        // before the next pack is scanned.
        EXPECT_TRUE(query.isOpen());
        query.close();
    }
}

// Separates errors at the connect, where the advice names the settings group to correct, from
// errors of the first query, which carry the server's text and number.
TEST_F(MariaDbTest, ConnectAndSqlErrorsCarryTheServersMessageAndNumber)
{
    struct Case {
        Settings settings;
        std::vector<std::string> inMessage;
        // Whether the run got past the connect. Its summary then has 4 lines: the 3 head lines and
        // the empty line between the two tables, which have no rows.
        bool summary;
    };
    const Case cases[] = {
        {settingsFor("vx_system", "Wr0ng-Pa55word", "/srv/quarnel/Quarnel.conf"),
         {"Access denied for user 'root'", "MySQL error 1045",
          "Check User and Password in the [EventLogSettings] group of the settings file "
          "'/srv/quarnel/Quarnel.conf'."},
         false},
        {settingsFor("qt_no_such_database"),
         {"Unknown database", "MySQL error 1049",
          "Set Database in the [EventLogSettings] group of the settings file (none was read: "
          "the factory values apply) to a database of that server."},
         false},
        {settingsFor("qt_missing_table"),
         {"Table 'qt_missing_table.vx_packs' doesn't exist", "MySQL error 1146"}, true},
        {settingsFor("qt_missing_column"),
         {"Unknown column 'P.Description'", "MySQL error 1054"}, true},
    };
    for (const auto& c : cases) {
        const RunResult run = runOn(c.settings);
        for (const auto& part : c.inMessage)
            EXPECT_NE(run.error.find(part), std::string::npos) << run.error;
        // Only the first case uses this password, but the check costs nothing for the others.
        EXPECT_EQ(run.error.find("Wr0ng-Pa55word"), std::string::npos) << run.error;
        // A failed connect prints nothing; a failed first scan only the summary.
        EXPECT_EQ(run.lines.size(), c.summary ? 4u : 0u) << run.error;
    }
}

// Walks one connection and one query through their states in order: repeated connect, close while
// closed, an empty result, a result with rows, a failed open and repeated disconnect. Each step
// starts from the state the one before it left.
TEST_F(MariaDbTest, QueryAndConnectionStatesFollowTheirContract)
{
    gamedb::Connection connection;
    connection.setProtocol("mysql-5");
    connection.setHostName("localhost");
    connection.setDatabase("qt_edge_values");
    connection.setUser("root");
    connection.setPassword(testing::mariaDbPassword);
    connection.connect();
    connection.connect();  // does nothing
    EXPECT_TRUE(connection.connected());

    gamedb::ReadOnlyQuery query(connection);
    query.close();  // closed: does nothing
    query.setSql("SELECT Game_ID, Start_Time, Event_Type FROM vx_player_event_log "
                 "JOIN vx_game_stats USING (Game_ID) WHERE Player_ID = 4");
    query.open();
    EXPECT_TRUE(query.eof());
    // Columns can be looked up without a row, and in any letter case. Reading them past the end
    // gives 0 and day zero instead of an error.
    EXPECT_EQ(query.integer(query.field("game_id")), 0);
    EXPECT_EQ(query.dateTime(query.field("START_TIME")), DateTime::dayZero());
    EXPECT_THROW(query.field("Description"), gamedb::FieldNotFound);

    // The empty result is still open here: a new statement needs no close before it.
    query.setSql("SELECT Game_ID FROM vx_player_event_log WHERE Player_ID = 1 ORDER BY Game_ID");
    query.open();
    // The field is looked up once, before the loop, and stays valid from row to row.
    const gamedb::Field game = query.field("Game_ID");
    int rows = 0;
    for (; !query.eof(); query.next()) {
        EXPECT_EQ(query.integer(game), 8);
        ++rows;
    }
    EXPECT_EQ(rows, 2);
    query.next();  // past the end: stays at the end
    EXPECT_TRUE(query.eof());
    query.close();
    query.close();

    query.setSql("SELEKT 1");
    // A statement the server rejects must leave the query closed, not half open.
    EXPECT_THROW(query.open(), gamedb::DatabaseError);
    EXPECT_FALSE(query.isOpen());

    connection.disconnect();
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
}

}  // namespace
}  // namespace quarnel
