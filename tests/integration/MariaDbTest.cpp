// The database layer and whole runs against the private MariaDB test
// server: streaming, NULLs, conversions and every kind of error.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "run/RunDriver.h"
#include "gamedb/ClientLibraries.h"
#include "gamedb/Connection.h"
#include "gamedb/Error.h"
#include "gamedb/MessageText.h"
#include "gamedb/Protocols.h"
#include "gamedb/ReadOnlyQuery.h"
#include "gamedb/SharedLibrary.h"
#include "scan/ScanPackEvents.h"
#include "support/RunOnce.h"
#include "support/TestServer.h"

namespace quarnel {
namespace {

using testing::RecordingView;

// Before the first connection: the client library reads it only once.
const bool serverReady = testing::useTestServer();

// Builds the settings for one test database, always with the user root. An empty source stands for
// "no settings file was read", which the error messages then say; a test that checks the file's
// name in a message passes one.
Settings settingsFor(const std::string& database, const std::string& password = "tulipcar",
                     const std::string& source = "")
{
    Settings settings;
    settings.EventLogSettings = {database, "root", password};
    settings.source = source;
    return settings;
}

// What a run leaves behind: the lines it printed, and the error's text, which is empty when the
// run succeeded. Both can be filled, as when a query fails and the summary still follows.
struct RunResult {
    std::vector<std::string> lines;
    std::string error;
};

// Makes one complete run with a driver and a view of its own, so no state passes from one run to
// the next. The locale is fixed to "C" so that dates and numbers print the same on each machine.
// The host and threshold go in through the view, as a user's entries would, and not through the
// settings.
RunResult runOn(const Settings& settings, const std::string& host = "localhost",
                std::int32_t threshold = 30)
{
    const UserLocale locale("C");
    RunDriver driver(settings, locale);
    RecordingView view;
    view.host = host;
    view.thresholdValue = threshold;
    RunResult result;
    // The error comes back as text instead of an exception, so the lines printed before a failure
    // can still be collected below.
    result.error = testing::runOnce(driver, view);
    result.lines = view.lines;
    return result;
}

// Skips instead of failing when no test server was set up, so the program can also be started by
// hand. A skip in SetUp keeps the test's body from running.
class MariaDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!serverReady)
            GTEST_SKIP() << "no test server: run these tests through ctest";
    }
};

// Takes the socket run as the reference for the TCP run and for the hosts with an explicit port.
// Equal lines show that neither the transport nor the way the port is given changes what is read.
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
    // Two hosts with the server's port and two with port 1. If the part after the slash were
    // ignored, the last two would reach the server and their checks would fail.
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
            // The host appears in the message as it was typed, with the slash and the port; the
            // advice then names the port alone.
            EXPECT_NE(run.error.find("on " + gamedb::quoted(c.host) + " as user 'root': "),
                      std::string::npos)
                << run.error;
            EXPECT_NE(run.error.find("the network reaches port 1."), std::string::npos)
                << run.error;
        }
    }
}

// Uses a threshold of 1 so that games with two hits are reported. Pack 1 has no description and
// prints an empty label; games 8 and 9 have no usable date and print 12/30/99; game 1234 starts at
// midnight and prints no time.
TEST_F(MariaDbTest, NullsZeroDatesAndMidnightReadAsTheyShould)
{
    const RunResult run = runOn(settingsFor("qt_edge_values"), "localhost", 1);
    EXPECT_EQ(run.error, "");
    // The scan's 74 lines are 14 findings and one empty line for each of the 60 packs. The
    // summary's 12 are 3 head lines, 4 counts, an empty line and 4 percentages. An ASSERT is
    // needed because the iterators below would run past the end of a shorter report.
    ASSERT_EQ(run.lines.size(), 74u + 12u);
    const std::vector<std::string> scan(run.lines.begin(), run.lines.begin() + 74);
    // Only five zones give findings: the rear shoulders have no hits in game 7 either, yet no line
    // mentions them. The two hits of game 1234 were both on the back, so the back is the one of
    // the five that is not listed.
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
    // Each percentage is a zone's share of the pack's own total: 1 of 7 is 14.3% and 3 of 7 is
    // 42.9%. Labels are padded to ten characters and numbers to eight; a longer label is printed
    // whole and moves its row to the right.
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

// Scans single packs without a RunDriver, so the exception itself arrives here and its type can be
// checked. An exception of another type is not caught and fails the test.
TEST_F(MariaDbTest, ValuesOfTheWrongTypeAreErrorsNamingTheColumn)
{
    struct Case {
        int pack;
        const char* message;
    };
    // The three values fail for different reasons: 3000000000 is a number but above the 32-bit
    // limit of 2147483647, 'fifteen' is no number, and February has no 30th day.
    const Case cases[] = {
        {0, "The value '3000000000' of column Event_Type lies outside the 32-bit integer range."},
        {1, "Cannot read the value 'fifteen' of column Event_Type as an integer."},
        {2, "Cannot read the value '2026-02-30 10:00:00' of column Start_Time as a date-time."},
    };
    gamedb::Connection connection;
    connection.setProtocol("mysql");
    connection.setHostName("localhost");
    connection.setDatabase("qt_bad_values");
    connection.setUser("root");
    connection.setPassword("tulipcar");
    connection.connect();
    // Shared by all cases, while the view, tally and labels are new for each: a pack must be
    // readable after the one before it ended in an error.
    gamedb::ReadOnlyQuery query(connection);
    const UserLocale locale("C");
    for (const auto& c : cases) {
        RecordingView view;
        HitTally tally;
        PackLabels labels;
        try {
            ScanPackEvents(c.pack, ScanContext{query, view, tally, labels, locale});
            ADD_FAILURE() << "pack " << c.pack << " read without error";
        } catch (const gamedb::ConversionError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // The error stops the reading but does not close the result; whoever called the scan must
        // do that before using the query again.
        EXPECT_TRUE(query.isOpen());
        query.close();
    }
}

// The first two cases fail at the connect and must say which settings to change; the last two
// connect and fail at the first query. Each message must carry the server's own words and its
// error number.
TEST_F(MariaDbTest, ConnectAndSqlErrorsCarryTheServersMessageAndNumber)
{
    struct Case {
        Settings settings;
        std::vector<std::string> inMessage;
        // True when the connect succeeded. The summary then has its 3 head lines and the empty
        // line between two tables without rows, 4 lines in all; the pack that failed adds no empty
        // line of its own.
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
        // The server's refusal is quoted in the message, but the password that was tried must not
        // be.
        EXPECT_EQ(run.error.find("Wr0ng-Pa55word"), std::string::npos) << run.error;
        // A failed connect prints nothing; a failed first scan only the summary.
        EXPECT_EQ(run.lines.size(), c.summary ? 4u : 0u) << run.error;
    }
}

// The steps depend on their order, since one connection and one query pass through them all. They
// fix what callers may rely on: repeated connect, close and disconnect are harmless, and a result
// without rows can still be asked for its columns.
TEST_F(MariaDbTest, QueryAndConnectionStatesFollowTheirContract)
{
    gamedb::Connection connection;
    connection.setProtocol("mysql-5");
    connection.setHostName("localhost");
    connection.setDatabase("qt_edge_values");
    connection.setUser("root");
    connection.setPassword("tulipcar");
    connection.connect();
    connection.connect();  // does nothing
    EXPECT_TRUE(connection.connected());

    gamedb::ReadOnlyQuery query(connection);
    query.close();  // closed: does nothing
    query.setSql("SELECT Game_ID, Start_Time, Event_Type FROM vx_player_event_log "
                 "JOIN vx_game_stats USING (Game_ID) WHERE Player_ID = 4");
    query.open();
    EXPECT_TRUE(query.eof());
    // Names match without regard to case. With no current row a number reads as 0 and a date as
    // day zero, so a caller need not check for an empty result first; an unknown column is still
    // an error.
    EXPECT_EQ(query.integer(query.field("game_id")), 0);
    EXPECT_EQ(query.dateTime(query.field("START_TIME")), gamedb::DateTime::dayZero());
    EXPECT_THROW(query.field("Description"), gamedb::FieldNotFound);

    // Set while the empty result is still open, so replacing the statement must work without a
    // close.
    query.setSql("SELECT Game_ID FROM vx_player_event_log WHERE Player_ID = 1 ORDER BY Game_ID");
    query.open();
    // One lookup before the loop serves all rows. Both rows belong to game 8, the two hits the
    // report shows for pack 1.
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
    // The server rejects the misspelt keyword. After the throw the query must count as closed, or
    // a caller would take it for one with rows to read.
    EXPECT_THROW(query.open(), gamedb::DatabaseError);
    EXPECT_FALSE(query.isOpen());

    connection.disconnect();
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
}

// Loading must fail with an error that tells the user which file was looked for and which package
// brings it.
TEST(ClientLibraries, MissingLibraryNamesTheFileAndThePackage)
{
    try {
        gamedb::loadMariaDbDriver("libmariadb-missing.so.3", "libmariadb3", false);
        FAIL() << "loaded a missing library";
    } catch (const gamedb::LibraryError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("libmariadb-missing.so.3"), std::string::npos) << message;
        EXPECT_NE(message.find("install the libmariadb3 package"), std::string::npos) << message;
    }
}

TEST(ClientLibraries, EveryProtocolOfTheTableHasTheDriverOfItsLibrary)
{
    // One driver per client library: the protocols of one library share it,
    // and no two libraries share one.
    std::map<gamedb::ClientLibrary, std::shared_ptr<gamedb::Driver>> byLibrary;
    // Plain pointers are enough to count the drivers, because the map above keeps each of them
    // alive: no address can be freed and used again for another driver.
    std::set<gamedb::Driver*> distinct;
    for (const gamedb::Protocol& protocol : gamedb::protocols) {
        const auto driver = gamedb::loadClientDriver(std::string(protocol.name));
        ASSERT_NE(driver, nullptr) << protocol.name;
        // emplace keeps an entry that is already there, so known is the first driver seen for this
        // library. A later protocol of the same library must get that very object, not an equal
        // one.
        auto [known, added] = byLibrary.emplace(protocol.library, driver);
        EXPECT_EQ(known->second, driver) << protocol.name;
        distinct.insert(driver.get());
    }
    // Fewer drivers than libraries would mean that two libraries share one. With two libraries,
    // for example, the set must hold two pointers however many protocols there are.
    EXPECT_EQ(distinct.size(), byLibrary.size());
    try {
        // The error for an unknown name must list the protocols that can be chosen.
        gamedb::loadClientDriver("oracle");
        FAIL() << "loaded a driver for an unknown protocol";
    } catch (const gamedb::LibraryError& error) {
        EXPECT_NE(std::string(error.what()).find(gamedb::protocolList()), std::string::npos)
            << error.what();
    }
}

// Checks the file and package names of the table against the libraries installed on this machine,
// then the errors for a library that cannot be opened and for a function it lacks.
TEST(ClientLibraries, EachLibraryIsNamedWithItsPackage)
{
    // What a missing library's error tells the user to install.
    for (const gamedb::Protocol& protocol : gamedb::protocols) {
        const gamedb::ClientLibraryFile file = gamedb::clientLibraryFile(protocol.library);
        const std::string package = file.package;
        switch (protocol.library) {
        case gamedb::ClientLibrary::mariaDb:
            EXPECT_EQ(package, "libmariadb3") << protocol.name;
            break;
        case gamedb::ClientLibrary::mariaDbEmbedded:
            EXPECT_EQ(package, "libmariadbd19") << protocol.name;
            break;
        // Protocols of any other library must name this package, so a new library in the table
        // needs a case of its own here.
        default:
            EXPECT_EQ(package, "libfbclient2") << protocol.name;
        }
        // The file really is what the package installs here.
        const gamedb::SharedLibrary opened(file.file, file.kind, file.package);
    }
    try {
        const gamedb::SharedLibrary missing("libmariadbd-missing.so.19",
                                            "embedded MariaDB server library", "libmariadbd19");
        FAIL() << "opened a missing library";
    } catch (const gamedb::LibraryError& error) {
        // rfind with position 0 matches only at the start of the text. The parentheses hold the
        // reason for the failure, which can differ between systems, so only the text before and
        // after it is compared.
        EXPECT_EQ(std::string(error.what()).rfind(
                      "Cannot load the embedded MariaDB server library libmariadbd-missing.so.19 (",
                      0),
                  0u)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("): install the libmariadbd19 package."),
                  std::string::npos)
            << error.what();
    }
    const gamedb::SharedLibrary client("libmariadb.so.3", "MariaDB client library", "libmariadb3");
    // Only receives addresses and is never called, so its signature need not match that of the
    // functions bound.
    void (*function)() = nullptr;
    // An optional function that is missing is reported by the return value and leaves the pointer
    // null; with bind, below, the same name is an error.
    EXPECT_FALSE(client.bindOptional("mysql_no_such_function", function));
    EXPECT_EQ(function, nullptr);
    EXPECT_TRUE(client.bindOptional("mysql_init", function));
    try {
        client.bind("mysql_no_such_function", function);
        FAIL() << "bound a missing function";
    } catch (const gamedb::LibraryError& error) {
        EXPECT_STREQ(error.what(),
                     "The MariaDB client library libmariadb.so.3 lacks the function "
                     "mysql_no_such_function: it is not a usable MariaDB client library.");
    }
}

// ---- A connect that waits, ended from another thread -------------------
// Run through ctest on a server of their own, which they freeze.

// A loopback listener on `address` and the test server's port that never
// accepts: the client's connect completes into its backlog, then waits for
// a greeting that never comes.
class SilentListener {
public:
    // Takes the test server's port on another address, because the client finds the port in the
    // same environment variable. A failure is recorded but does not stop the test, since a
    // constructor cannot use the ASSERT macros.
    explicit SilentListener(const char* address)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where = {};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<std::uint16_t>(std::atoi(std::getenv("MYSQL_TCP_PORT"))));
        inet_pton(AF_INET, address, &where.sin_addr);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(fd_, 8) != 0)
            ADD_FAILURE() << "cannot listen on " << address << ": " << std::strerror(errno);
    }
    ~SilentListener() { ::close(fd_); }
    // Whether a client's connect has reached the backlog.
    bool reached() const
    {
        // A timeout of 0 makes poll return at once. A listening socket is readable while a
        // connection waits to be accepted, and as nothing accepts it, the test can ask again after
        // the connect has ended.
        pollfd wait = {fd_, POLLIN, 0};
        return poll(&wait, 1, 0) == 1;
    }

private:
    int fd_;
};

// How a connect ended, collected from both threads: the connecting one writes the error and its
// kind, the interrupting one the time and the interrupts' results. They touch different members,
// and the result is returned only after the join.
struct InterruptedConnect {
    // The exception's text, or "connected" if the connect unexpectedly succeeded.
    std::string error;
    bool interruptedError = false;
    // Seconds from the first interrupt to the connect's end.
    double seconds = 0;
    // Turns false for good as soon as one interrupt reports that it cannot end the connect.
    bool everyInterruptEndsIt = true;
};

// Connects with a long connect timeout in one thread and interrupts it from
// this one, again and again until it ends: an interrupt that comes before
// the connect waits is harmless, and only one that is lost keeps it
// waiting for the whole timeout. `waiting` says when to begin.
template <typename Waiting>
InterruptedConnect interruptConnect(const char* protocol, const char* host, Waiting waiting)
{
    // Used by both threads at once, connect in one and interrupt in the other. It is declared
    // before the thread and outlives it through the join.
    gamedb::Connection connection;
    connection.setProtocol(protocol);
    connection.setHostName(host);
    connection.setDatabase("vx_system");
    connection.setUser("root");
    connection.setPassword("tulipcar");
    // The first value limits the connect. At 120 s it is twice the 60 s the tests allow, so a
    // connect that ended by its timeout cannot pass for one that was interrupted.
    connection.setTimeouts(120, 120);
    InterruptedConnect result;
    std::atomic<bool> done = false;
    std::thread connecting([&] {
        try {
            connection.connect();
            result.error = "connected";
        } catch (const gamedb::InterruptedError& error) {
            result.error = error.what();
            result.interruptedError = true;
        } catch (const Error& error) {
            result.error = error.what();
        }
        // Set last and after each outcome: the other thread loops until it sees this, so a path
        // that missed it would never end.
        done = true;
    });
    // Waits at most 6000 times 10 ms, a minute, for the connect to get where the caller wants it.
    // A connect that has already ended also stops the wait.
    for (int i = 0; i < 6000 && !done && !waiting(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = std::chrono::steady_clock::now();
    // The interrupt stands on the left of && so that it is sent in each round. The other way
    // round, one false result would stop all further interrupts and leave the connect to its
    // timeout.
    while (!done) {
        // A network connect can always be cut short.
        result.everyInterruptEndsIt = connection.interrupt() && result.everyInterruptEndsIt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The thread writes into result and uses connection, both local to this function, so it must
    // have ended before they are read or destroyed.
    connecting.join();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// Inherits the skip without a server. Its own suite name lets these tests be picked apart from the
// others, which need a server that is not frozen.
class MariaDbFrozen : public MariaDbTest {};

// Covers two ways a server can be silent: a listener that never greets and the real server stopped
// by a signal. Between them, a connect that is not interrupted shows that the timeout works on its
// own.
TEST_F(MariaDbFrozen, AnInterruptEndsAConnectThatWaitsForTheServer)
{
    // Nothing listens on 127.0.0.2 but this listener.
    for (const char* protocol : {"mysql", "mysql-4.1", "mysql-5"}) {
        // New for each protocol, so that reached starts out false and the interrupts wait for this
        // protocol's connect, not for one left in the queue before.
        const SilentListener listener("127.0.0.2");
        const InterruptedConnect run =
            interruptConnect(protocol, "127.0.0.2", [&] { return listener.reached(); });
        // Shows that the connect really got as far as the listener, and was not interrupted before
        // it had begun.
        EXPECT_TRUE(listener.reached()) << protocol;
        EXPECT_TRUE(run.everyInterruptEndsIt) << protocol;
        EXPECT_TRUE(run.interruptedError) << protocol << ": " << run.error;
        EXPECT_EQ(run.error, "The connect to database 'vx_system' on '127.0.0.2' was "
                             "interrupted before it was complete: nothing was read.");
        // Far below the connect timeout, which a lost interrupt waits out.
        EXPECT_LT(run.seconds, 60) << protocol;
    }

    // Without an interrupt, ConnectTimeout still bounds the wait.
    {
        const SilentListener listener("127.0.0.2");
        gamedb::Connection connection;
        connection.setProtocol("mysql");
        connection.setHostName("127.0.0.2");
        connection.setDatabase("vx_system");
        connection.setUser("root");
        // Only the connect's limit is short. No password is set, since the listener never gets as
        // far as asking for one.
        connection.setTimeouts(2, 120);
        try {
            connection.connect();
            ADD_FAILURE() << "connected to a silent listener";
        } catch (const gamedb::InterruptedError& error) {
            // Nobody interrupted this connect, so a timeout must not be reported as an interrupt.
            ADD_FAILURE() << error.what();
        } catch (const gamedb::DatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find("the server did not answer within 2 s"),
                      std::string::npos)
                << error.what();
        }
    }

    // The server frozen, through its socket and through TCP.
    const pid_t server = testing::testServerPid();
    // Must hold before the signal is sent: kill with 0 would stop this test's own process group,
    // and -1 every process it may signal.
    ASSERT_GT(server, 0);
    // A stopped process keeps its listening sockets, so the kernel still completes connects to
    // them, but no greeting follows. SIGSTOP cannot be caught or ignored.
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    // Wakes the server when the test's scope ends, however it is left. Created only after the stop
    // has succeeded; without it the server would stay frozen after the test.
    const struct Resume {
        pid_t server;
        ~Resume() { kill(server, SIGCONT); }
    } resume{server};
    for (const char* host : {"localhost", "127.0.0.1"}) {
        // There is no listener to ask here, so the interrupts begin at once. Those that come too
        // early do no harm, because they are repeated until the connect ends.
        const InterruptedConnect run = interruptConnect("mysql", host, [] { return true; });
        EXPECT_TRUE(run.interruptedError) << host << ": " << run.error;
        EXPECT_NE(run.error.find("was interrupted before it was complete: nothing was read."),
                  std::string::npos)
            << run.error;
        EXPECT_LT(run.seconds, 60) << host;
        EXPECT_TRUE(run.everyInterruptEndsIt) << host;
    }
}

// ---- No server to reach --------------------------------------------------
// Run through ctest with the default socket pointing where no server is.

class MariaDbNoServer : public ::testing::Test {
protected:
    // Needs an environment in which the default socket leads nowhere. Without the variable a
    // server might answer, and the messages expected here would not appear.
    void SetUp() override
    {
        if (!std::getenv("QUARNEL_TEST_NO_SERVER"))
            GTEST_SKIP() << "run these tests through ctest";
    }
};

// A loopback port nothing listens on, set before the library's first
// connect, which reads it.
const bool refusingPort = [] {
    // In the runs with a server this must change nothing: the other tests read the server's port
    // from the same variable that is replaced below.
    if (!std::getenv("QUARNEL_TEST_NO_SERVER"))
        return false;
    // Binding to port 0 makes the kernel choose a free port, and getsockname tells which. As the
    // socket never listens and is then closed, a connect to that port is refused.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where);
    getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    ::close(fd);
    // The port is converted from network byte order before it is written as text, and it replaces
    // a value already in the environment.
    setenv("MYSQL_TCP_PORT", std::to_string(ntohs(where.sin_port)).c_str(), 1);
    return true;
}();

// The advice depends on the host. Without a server on this machine the embedded protocol is
// offered as a way out; for a host reached over TCP it must not be, and the Database machine field
// is named instead.
TEST_F(MariaDbNoServer, MessagesSayWhatToDoAndNameTheSettingsFile)
{
    ASSERT_TRUE(refusingPort);
    struct Case {
        const char* host;
        const char* source;
        std::vector<std::string> inMessage;
        // Phrases that belong to another case's advice and would mislead the user in this one.
        std::vector<std::string> notInMessage;
    };
    const Case cases[] = {
        {"localhost", "/home/op/.config/Quarnel/Quarnel.conf",
         {"(MySQL error 2002)", "No MySQL server answered on this machine's default socket",
          "choose the protocol \"mysqld-5\" and set DataDir in the [EmbeddedMySQL] group of the "
          "settings file '/home/op/.config/Quarnel/Quarnel.conf'."},
         {}},
        {"", "", {"(MySQL error 2002)", "choose the protocol \"mysqld-5\"",
                  "settings file (none was read: the factory values apply)."}, {}},
        {"127.0.0.1", "/etc/q.conf",
         {"Can't connect to server on '127.0.0.1' (111)",
          "No MySQL server answered: check that it is running", "Database machine field"},
         {"mysqld-5"}},
    };
    for (const Case& c : cases) {
        Settings settings = settingsFor("vx_system");
        settings.source = c.source;
        const RunResult run = runOn(settings, c.host);
        for (const auto& part : c.inMessage)
            EXPECT_NE(run.error.find(part), std::string::npos) << part << "\n" << run.error;
        for (const auto& part : c.notInMessage)
            EXPECT_EQ(run.error.find(part), std::string::npos) << part << "\n" << run.error;
        // Checked for all cases, because each run's settings hold the password.
        EXPECT_EQ(run.error.find("tulipcar"), std::string::npos) << run.error;
        // Without a connection there is nothing to scan, so neither empty lines nor a summary may
        // appear.
        EXPECT_TRUE(run.lines.empty());
    }
}

}  // namespace
}  // namespace quarnel
