// The Firebird driver through Connection and ReadOnlyQuery, against a
// private Firebird server and the embedded engine: values, NULLs, every kind
// of error, bounded waits, and a victim server that is stopped, interrupted
// and killed. Cases after which the process must still end normally run in
// a child process of their own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "gamedb/ClientLibraries.h"
#include "gamedb/Connection.h"
#include "gamedb/Error.h"
#include "gamedb/FirebirdLockFolder.h"
#include "gamedb/ReadOnlyQuery.h"

namespace quarnel::gamedb {
namespace {

using Clock = std::chrono::steady_clock;

// Null when the variable is unset. The helpers below build a std::string from this pointer without
// a check, so they may run only after SetUp() has seen it set, and not from initialisers at
// namespace scope.
const char* serverDir()
{
    return std::getenv("QUARNEL_TEST_FIREBIRD_DIR");
}

// Scans the server folder's env file for the first line that exports `name` and returns the rest
// of that line as it stands, quotes included. A missing file and a missing name both give "".
std::string envValue(const std::string& name)
{
    std::ifstream env(std::string(serverDir()) + "/env");
    std::string line;
    // With the '=' in the prefix, a longer name that starts the same does not match: looking for A
    // finds "export A=1" but passes over "export AB=2".
    const std::string prefix = "export " + name + "=";
    while (std::getline(env, line))
        if (line.starts_with(prefix))
            return line.substr(prefix.size());
    return "";
}

// The host/port form that the client library takes. The port is read from the env file at each
// call.
std::string serverHost()
{
    return "127.0.0.1/" + envValue("QUARNEL_FIREBIRD_PORT");
}

std::string databaseFile(const std::string& name)
{
    return std::string(serverDir()) + "/db/" + name + ".fdb";
}

// The pid of the server of serverDir().
pid_t serverPid()
{
    // Stays 0 when the pid file cannot be read. Callers that send signals must check for that
    // first, since kill(0, ...) signals the caller's own process group.
    pid_t pid = 0;
    std::ifstream(std::string(serverDir()) + "/firebird.pid") >> pid;
    return pid;
}

// One way to reach a database: the protocol name that chooses the driver, and whether the engine
// then runs inside this process.
struct Target {
    const char* protocol;
    bool embedded;
};

// Returns a Connection that is set up but not yet connected, so a test can still change its user,
// host or timeouts before it calls connect().
std::unique_ptr<Connection> connectionTo(const Target& target, const std::string& database,
                                         const std::string& password = "quillbone")
{
    auto connection = std::make_unique<Connection>();
    connection->setProtocol(target.protocol);
    // The embedded engine opens the file by its path alone, so it gets no host.
    connection->setHostName(target.embedded ? "" : serverHost());
    connection->setDatabase(database);
    connection->setUser("sysdba");
    connection->setPassword(password);
    return connection;
}

// The message of the error that `action` throws, or "" when it throws none.
std::string errorOf(const std::function<void()>& action)
{
    try {
        // Only gamedb's Error is turned into text. An exception of another type passes through and
        // fails the test instead of looking like a message.
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

// The failure output evaluates `text` a second time, so an errorOf() call passed here runs its
// action again when the check fails. More output can be appended with <<.
#define EXPECT_CONTAINS(text, part) \
    EXPECT_NE(std::string(text).find(part), std::string::npos) << "in: " << (text)

// TEST_P cases run once per Target. TEST_F cases on the same fixture have no parameter and must
// not call GetParam(); they name `server` or `embedded` themselves.
class FirebirdTest : public ::testing::TestWithParam<Target> {
protected:
    // A skip in SetUp() keeps the test body from running, which is why the bodies use serverDir()
    // unchecked.
    void SetUp() override
    {
        if (!serverDir())
            GTEST_SKIP() << "no Firebird test server: run these tests through ctest";
    }
};

// The two targets that the unparameterised tests name directly; both also take part in the
// parameterised runs below.
const Target server{"firebird-2.0", false};
const Target embedded{"firebirdd-2.0", true};

// Three runs of each TEST_P: two protocols against the server and one with the engine in this
// process.
INSTANTIATE_TEST_SUITE_P(ServerAndEmbedded, FirebirdTest,
                         ::testing::Values(server, Target{"interbase-6", false}, embedded),
                         [](const auto& info) {
                             // GoogleTest does not accept '-' or '.' in parameter names, so they
                             // are dropped: "firebirdd-2.0" becomes "firebirdd20".
                             std::string name = info.param.protocol;
                             std::erase_if(name, [](char c) { return !std::isalnum(c); });
                             return name;
                         });

// Walks the rows of one table in Id order. Each next() below moves on to the row that the
// following checks describe, so their order is tied to the fixture's data.
TEST_P(FirebirdTest, ValuesNullsAndDatesReadAsTheirTypes)
{
    auto connection = connectionTo(GetParam(), databaseFile("values"));
    connection->connect();
    ReadOnlyQuery query(*connection);
    query.setSql("SELECT * FROM W5Values ORDER BY Id");
    query.open();
    // Any case: the server names the columns in upper case.
    const Field small = query.field("small"), whole = query.field("Whole"),
                big = query.field("BIG"), day = query.field("dayonly"),
                moment = query.field("Moment"), label = query.field("label"),
                code = query.field("CODE"), price = query.field("Price");

    ASSERT_FALSE(query.eof());
    EXPECT_EQ(query.integer(small), -7);
    EXPECT_EQ(query.integer(whole), INT32_MIN);
    EXPECT_EQ(query.integer(big), INT32_MAX);
    // A column without a time of day reads as midnight of its date.
    EXPECT_EQ(query.dateTime(day), (DateTime{2026, 10, 1, 0, 0, 0}));
    EXPECT_EQ(query.dateTime(moment), (DateTime{2026, 10, 1, 14, 40, 5}));
    EXPECT_EQ(query.text(label), "Alpha");
    EXPECT_EQ(query.text(code), "AB");
    // A number with a fraction is an error, not rounded to 12 or 13, and the message quotes the
    // value with its trailing zero.
    EXPECT_EQ(errorOf([&] { query.integer(price); }),
              "Cannot read the value '12.50' of column PRICE as an integer.");
    EXPECT_EQ(errorOf([&] { query.dateTime(label); }),
              "Cannot read the value 'Alpha' of column LABEL as a date-time.");

    query.next();  // all NULL
    // NULL reads as 0, day zero or "" instead of throwing, even from a column whose other values
    // are no integers. From the value alone a caller cannot tell NULL from a stored zero.
    EXPECT_EQ(query.integer(small), 0);
    EXPECT_EQ(query.integer(big), 0);
    EXPECT_EQ(query.integer(price), 0);
    EXPECT_EQ(query.dateTime(day), DateTime::dayZero());
    EXPECT_EQ(query.dateTime(moment), DateTime::dayZero());
    EXPECT_EQ(query.text(label), "");

    query.next();
    // The third row turns the extremes round: the 16-bit maximum, then INT32_MAX and INT32_MIN in
    // the columns that held the opposite ends in the first row.
    EXPECT_EQ(query.integer(small), 32767);
    EXPECT_EQ(query.integer(whole), INT32_MAX);
    EXPECT_EQ(query.integer(big), INT32_MIN);
    // Firebird's own day 0, and a stored 30 December 1899 that is not NULL.
    EXPECT_EQ(query.dateTime(day), (DateTime{1858, 11, 17, 0, 0, 0}));
    // The same result as for the NULL in the row before, here from a stored value.
    EXPECT_EQ(query.dateTime(moment), DateTime::dayZero());
    EXPECT_EQ(query.text(label), "");
    EXPECT_EQ(query.text(price), "-0.05");

    query.next();
    // Cut to 32 bits, 5000000000 would read as 705032704, a believable but wrong number, so it has
    // to be an error.
    EXPECT_EQ(errorOf([&] { query.integer(big); }),
              "The value '5000000000' of column BIG lies outside the 32-bit integer range.");
    // This row covers the two ends of the calendar, year 1 and year 9999.
    EXPECT_EQ(query.dateTime(day), (DateTime{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(query.dateTime(moment), (DateTime{9999, 12, 31, 23, 59, 59}));

    query.next();
    // One below INT32_MIN; wrapping would turn it into 2147483647.
    EXPECT_EQ(errorOf([&] { query.integer(big); }),
              "The value '-2147483649' of column BIG lies outside the 32-bit integer range.");
    // A leap day, which a conversion from a day count gets wrong if it miscounts leap years.
    EXPECT_EQ(query.dateTime(day), (DateTime{2024, 2, 29, 0, 0, 0}));

    query.next();
    EXPECT_TRUE(query.eof());
    // Past the last row a read gives the same 0 as for NULL and does not throw.
    EXPECT_EQ(query.integer(small), 0);
    query.close();

    // The connection serves query after query.
    query.setSql("SELECT Id FROM W5Values WHERE Id > 100");
    // The same query object takes new SQL after close(). An empty result is at its end straight
    // after open(), with no next() needed.
    query.open();
    EXPECT_TRUE(query.eof());
}

// A whole number must read as an integer whatever the column's type, while a fraction or a value
// outside 32 bits must fail.
TEST_P(FirebirdTest, WholeNumbersInOtherColumnsReadAsIntegers)
{
    auto connection = connectionTo(GetParam(), databaseFile("values"));
    connection->connect();
    ReadOnlyQuery query(*connection);
    query.setSql("SELECT * FROM W5Whole ORDER BY Id");
    query.open();
    // The Field values are looked up once and stay usable as the query moves from row to row.
    const Field columns[] = {query.field("Label"), query.field("Price"), query.field("Ratio"),
                             query.field("Share")};
    // One entry per row; values[i] is what columns[i] must give in that row.
    const struct {
        std::int32_t values[4];
    } whole[] = {{{5, 5, 5, 5}}, {{INT32_MIN, -21474836, INT32_MIN, -1024}}};
    for (const auto& row : whole) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(query.integer(columns[i]), row.values[i]) << "column " << i;
        query.next();
    }
    // The loop's last next() has moved on to the third row, where the numbers have fractions. The
    // decimal places shown differ by column: 5.5 in LABEL but 5.50 in PRICE.
    EXPECT_EQ(errorOf([&] { query.integer(columns[0]); }),
              "Cannot read the value '5.5' of column LABEL as an integer.");
    EXPECT_EQ(errorOf([&] { query.integer(columns[1]); }),
              "Cannot read the value '5.50' of column PRICE as an integer.");
    EXPECT_EQ(errorOf([&] { query.integer(columns[2]); }),
              "Cannot read the value '5.5' of column RATIO as an integer.");
    query.next();
    // 2147483648 is one above INT32_MAX, so a limit that is off by one would show here.
    EXPECT_EQ(errorOf([&] { query.integer(columns[0]); }),
              "The value '2147483648' of column LABEL lies outside the 32-bit integer range.");
    EXPECT_EQ(errorOf([&] { query.integer(columns[2]); }),
              "The value '3000000000' of column RATIO lies outside the 32-bit integer range.");
    EXPECT_EQ(errorOf([&] { query.integer(columns[3]); }),
              "The value '3000000000' of column SHARE lies outside the 32-bit integer range.");
}

// In SQL dialect 1 a DATE carries a time of day as well, so it must not be read as a bare date.
TEST_P(FirebirdTest, DialectOneDateReadsAsDateAndTime)
{
    auto connection = connectionTo(GetParam(), databaseFile("dialect1"));
    connection->connect();
    ReadOnlyQuery query(*connection);
    query.setSql("SELECT Game_ID, Start_Time, Hits FROM W5Games ORDER BY Game_ID");
    query.open();
    const Field start = query.field("start_time");
    EXPECT_EQ(query.integer(query.field("game_id")), 7);
    EXPECT_EQ(query.dateTime(start), (DateTime{2026, 10, 1, 14, 40, 5}));
    // NUMERIC(15,0) of dialect 1, a double.
    EXPECT_EQ(query.integer(query.field("hits")), 12);
    query.next();
    EXPECT_EQ(query.dateTime(start), DateTime::dayZero());
    // The value comes from a double, yet the message must give its digits in full and not in a
    // form such as 3e+09.
    EXPECT_EQ(errorOf([&] { query.integer(query.field("hits")); }),
              "The value '3000000000' of column HITS lies outside the 32-bit integer range.");
}

// ---- What a run may change in the file -------------------------------------

// The page size and the pages of a database file.
std::vector<std::string> pagesOf(const std::string& file)
{
    // Reads the whole file into memory. It must hold at least 18 bytes, since the page size is
    // taken from bytes 16 and 17.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is stored low byte first: 0x00 0x20 gives 0x2000, or 8192. The casts to unsigned
    // char keep a byte of 0x80 or more from being extended as a negative number.
    const std::size_t size = static_cast<unsigned char>(bytes[16]) |
                             static_cast<unsigned char>(bytes[17]) << 8;
    std::vector<std::string> pages;
    // A page size of 0 would never advance `at`, so it ends the loop at once and gives no pages.
    for (std::size_t at = 0; size && at < bytes.size(); at += size)
        pages.push_back(bytes.substr(at, size));
    return pages;
}

// Whether a process has the file open.
bool holdsFile(pid_t pid, const std::string& file)
{
    // Each entry in this folder is a link to an open file. The comparison is by text, so `file`
    // must be the full path as the kernel shows it.
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    // A folder that cannot be opened, as when the process has gone, yields no entries and so the
    // answer false.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (std::filesystem::read_symlink(entry.path(), error) == file)
            return true;
    return false;
}

TEST_P(FirebirdTest, ReadingLeavesEveryPageButHeaderAndInventoryAlone)
{
    // The page types that may change: the header, whose counters every
    // attachment moves, and the transaction inventory.
    constexpr char header = 1, inventory = 3;
    // The protocol goes into the name of the copy, so that each run works on a file of its own and
    // not on one that another run has changed.
    std::string protocol = GetParam().protocol;
    std::erase_if(protocol, [](char c) { return !std::isalnum(c); });
    for (const std::string fixture : {"old-versions", "past-sweep"}) {
        SCOPED_TRACE(fixture);
        // A server that first opens a file past its sweep interval starts
        // a sweep from an internal attachment of its own, made while it
        // checks the login, before ours exists (its trace shows the sweeper
        // attach before ours): not ours to stop.
        if (!GetParam().embedded && fixture == "past-sweep")
            continue;
        const std::string file = databaseFile(fixture + "-" + protocol);
        std::filesystem::copy_file(databaseFile(fixture), file,
                                   std::filesystem::copy_options::overwrite_existing);
        // Taken before the attachment exists; the reading below must account for every difference
        // found later.
        const auto before = pagesOf(file);
        {
            // The query and the connection end with this block, so the attachment is closed before
            // the pages are read again.
            auto connection = connectionTo(GetParam(), file);
            connection->connect();
            ReadOnlyQuery query(*connection);
            // Sixty separate queries, each opened, read to its end and closed, so that many record
            // versions are visited.
            for (int pack = 0; pack < 60; ++pack) {
                query.setSql("SELECT H.Game_ID, H.Location_1, H.Location_2, H.Location_3, "
                             "H.Location_4, H.Location_5, G.Start_Time FROM W5Hits H JOIN "
                             "W5Games G ON H.Game_ID = G.Game_ID WHERE H.HitOn_ID = " +
                             std::to_string(pack) + " ORDER BY H.Game_ID");
                for (query.open(); !query.eof(); query.next())
                    query.integer(query.field("Location_1"));
                query.close();
            }
        }
        // A server writes until its last attachment to the file, a sweep's
        // included, has gone.
        const pid_t server = serverPid();
        // Waits at most 600 times 100 ms, a minute, and then compares in either case. The embedded
        // run needs no wait, as its engine lives in this process.
        for (int i = 0; !GetParam().embedded && holdsFile(server, file) && i < 600; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto after = pagesOf(file);
        // Must be an ASSERT: the loop below indexes both lists with the page numbers of the first.
        ASSERT_EQ(after.size(), before.size());
        std::string changed;
        // A page's first byte is its type. The loop gathers all the offending pages, such as " 12
        // (type 5)", so that one failure shows the whole extent.
        for (std::size_t page = 0; page < before.size(); ++page)
            if (before[page] != after[page] && after[page][0] != header &&
                after[page][0] != inventory)
                changed += " " + std::to_string(page) + " (type " +
                           std::to_string(static_cast<int>(after[page][0])) + ")";
        EXPECT_EQ(changed, "") << "pages changed";
    }
}

// ---- Names and passwords ------------------------------------------------------

TEST_P(FirebirdTest, NonAsciiPathAndPasswordWork)
{
    const std::filesystem::path folder = std::filesystem::path(serverDir()) / "db" / "Zoë";
    std::filesystem::create_directories(folder);
    std::string protocol = GetParam().protocol;
    std::erase_if(protocol, [](char c) { return !std::isalnum(c); });
    // Both the folder and the file name have letters outside ASCII, so each part of the path is
    // put to the test.
    const std::string file = (folder / ("Ärger-" + protocol + ".fdb")).string();
    std::filesystem::copy_file(databaseFile("values"), file,
                               std::filesystem::copy_options::overwrite_existing);
    // The test runs under the C locale; the names are UTF-8 all the same.
    auto connection = connectionTo(GetParam(), file, "Grüße-Ärger");
    // Replaces the sysdba that connectionTo() has set, since the non-ASCII password belongs to
    // this user.
    connection->setUser("ZOE");
    connection->connect();
    ReadOnlyQuery query(*connection);
    // RDB$DATABASE is a system table with exactly one row, so the count shows that the query works
    // without relying on the fixture.
    query.setSql("SELECT COUNT(*) AS Tables FROM RDB$DATABASE");
    query.open();
    EXPECT_EQ(query.integer(query.field("Tables")), 1);
    query.close();
    connection->disconnect();

    // Differs from the right password only in "ss" for "ß", so a login that drops or folds such
    // letters would let it through.
    connection->setPassword("Grüsse-Ärger");
    const std::string error = errorOf([&] { connection->connect(); });
    if (GetParam().embedded)
        EXPECT_EQ(error, "");  // the engine in-process trusts its user
    else
        EXPECT_CONTAINS(error, "the user name or password is wrong");
    // Checked for both outcomes: a rejected password must not appear in the message.
    EXPECT_EQ(error.find("Grüsse"), std::string::npos) << error;
}

TEST_P(FirebirdTest, DatabaseTooLongForTheAttachIsRefused)
{
    // Cut to 16 bits, the length would name only the values file.
    const std::string database = databaseFile("values") + std::string(65536, '/');
    auto connection = connectionTo(GetParam(), database);
    const std::string error = errorOf([&] { connection->connect(); });
    // The message gives the full length, counted in bytes, and the setting to change.
    EXPECT_CONTAINS(error, "The Database value is " + std::to_string(database.size()) +
                               " bytes long, more than the 32767 that Firebird's attach can "
                               "carry: set Database in the [HitTableSettings] group of the "
                               "settings file");
    EXPECT_FALSE(connection->connected());

    // Straight to the driver, with the settings file that messages name.
    ConnectionParams params = connectionTo(GetParam(), databaseFile("values"))->params();
    // One byte past the limit of 255, the shortest password that must be refused.
    params.password = std::string(256, 'p');
    params.settingsSource = "the settings file /home/op/.config/Quarnel.conf";
    ConnectInterrupt interrupt;
    EXPECT_EQ(errorOf([&] { loadFirebirdDriver(GetParam().embedded)->connect(params, interrupt); }),
              "The password is 256 bytes long, more than the 255 that Firebird's connection "
              "settings can carry: shorten it in the [HitTableSettings] group of the settings "
              "file /home/op/.config/Quarnel.conf.");
}

TEST_F(FirebirdTest, EmbeddedDatabaseWithAColonSaysWhy)
{
    // Two ways for a ':' to get into the value: a server name put before the path, and a folder
    // whose own name contains one.
    for (const std::string& database :
         {serverHost() + ":" + databaseFile("values"), std::string(serverDir()) + "/co:lon/a.fdb"}) {
        auto connection = connectionTo(embedded, database);
        const std::string error = errorOf([&] { connection->connect(); });
        EXPECT_CONTAINS(error, "reads the text before a ':' in Database as the name of a server");
        // The failure must be put down to the ':' and not to a missing engine.
        EXPECT_EQ(error.find("not installed"), std::string::npos) << error;
    }
}

TEST_F(FirebirdTest, ReadOnlyFileTellsWhatTheEngineNeeds)
{
    const std::string folder = std::string(serverDir()) + "/read-only";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/arena.fdb";
    std::filesystem::copy_file(databaseFile("values"), file,
                               std::filesystem::copy_options::overwrite_existing);
    // The folder must stay open to other users, since the child gives up root before it opens the
    // file. Only the file itself is closed to writing.
    chmod(folder.c_str(), 0755);
    chmod(file.c_str(), 0444);
    // Root may write any file: the child becomes another user first.
    EXPECT_EXIT(
        {
            if (geteuid() == 0) {
                // The group must go first: after setuid() the process no longer has the right to
                // change it.
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    std::exit(3);
                // main() named the lock folder while the process was still root. The name is
                // dropped and chosen again for the new user, before the connect loads the library.
                unsetenv("FIREBIRD_LOCK");
                nameFirebirdLockFolder();
            }
            auto connection = connectionTo(embedded, file);
            std::fputs(errorOf([&] { connection->connect(); }).c_str(), stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "the embedded engine needs write access to the file, even only to read it.*"
        "gfix -mode read_only");
}

TEST_P(FirebirdTest, MissingTableAndColumnNameThem)
{
    auto connection = connectionTo(GetParam(), databaseFile("values"));
    connection->connect();
    ReadOnlyQuery query(*connection);
    query.setSql("SELECT Game_ID FROM W5Hits");
    // The missing table shows when the query is opened. Firebird raises unquoted names to upper
    // case, so the message has W5HITS for W5Hits.
    std::string error = errorOf([&] { query.open(); });
    EXPECT_CONTAINS(error, "The query failed: ");
    EXPECT_CONTAINS(error, "Table unknown; W5HITS");
    EXPECT_CONTAINS(error, "(SQL code -204)");
    EXPECT_FALSE(query.isOpen());

    // A failed call ends the attachment; connect again.
    connection->disconnect();
    connection->connect();
    query.setSql("SELECT Location_1 FROM W5Values");
    error = errorOf([&] { query.open(); });
    EXPECT_CONTAINS(error, "Column unknown; LOCATION_1");

    connection->disconnect();
    connection->connect();
    query.setSql("SELECT Id FROM W5Values");
    query.open();
    // This error comes from field() and repeats the name as the caller wrote it, unlike the
    // upper-case names in the server's own messages above.
    EXPECT_CONTAINS(errorOf([&] { query.field("Location_1"); }), "no column Location_1");
}

// A copy of a database whose header claims an older on-disk structure.
std::string oldStructureCopy()
{
    const std::string copy = std::string(serverDir()) + "/db/old-structure.fdb";
    std::filesystem::copy_file(databaseFile("dialect1"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    // Opened for reading as well, because opening for writing alone would empty the copy.
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(18);  // the header page's ODS version: 11 of Firebird 2.5
    // Low byte first this is 0x800B: version 11, with the top bit that marks a file as Firebird's.
    file.write("\x0b\x80", 2);
    return copy;
}

// A file large enough to read a header page from, but with no valid header in it. The stream is a
// temporary that closes at the end of its statement, so the bytes are on file before the path is
// returned.
std::string junkFile()
{
    const std::string junk = std::string(serverDir()) + "/db/junk.fdb";
    std::ofstream(junk) << std::string(70000, 'x');
    return junk;
}

TEST_P(FirebirdTest, BadDatabaseFilesSayWhatIsWrong)
{
    // A database value and the pieces that must all appear in the message it causes.
    struct Case {
        std::string database;
        std::vector<std::string> parts;
    };
    // Building this list also creates the junk file and the altered copy. The Windows path is
    // expected with each backslash doubled in the message, so C:\Program shows as C:\\Program.
    const std::vector<Case> cases = {
        {"/nonexistent/arena.fdb",
         {"Cannot open the database '/nonexistent/arena.fdb'", "as user 'sysdba'",
          "the file does not exist. Check Database in the [HitTableSettings] group"}},
        {"C:\\Program Files\\Velkrand\\Database\\Ostrabel.GDB",
         {"'C:\\\\Program Files\\\\Velkrand\\\\Database\\\\Ostrabel.GDB'",
          "Set Database in the [HitTableSettings] group of the settings file"}},
        {junkFile(), {"the file is not a Firebird database."}},
        {oldStructureCopy(),
         {"older on-disk structure (ODS 11) than this Firebird reads (ODS 12)",
          "gbak of the Firebird version that wrote it"}},
    };
    for (const Case& c : cases) {
        auto connection = connectionTo(GetParam(), c.database);
        const std::string error = errorOf([&] { connection->connect(); });
        for (const auto& part : c.parts)
            EXPECT_CONTAINS(error, part);
        EXPECT_FALSE(connection->connected());
    }
}

TEST_F(FirebirdTest, WrongPasswordIsRefusedWithoutShowingIt)
{
    // Only the server is tried, since the embedded engine does not check passwords.
    auto connection = connectionTo(server, databaseFile("values"), "Secret-Pw-42");
    const std::string error = errorOf([&] { connection->connect(); });
    // The message names the settings to correct and the server that was asked, but must leave out
    // the password itself.
    EXPECT_CONTAINS(error, "the user name or password is wrong. Set User and Password in");
    EXPECT_CONTAINS(error, "on '127.0.0.1/");
    EXPECT_EQ(error.find("Secret-Pw-42"), std::string::npos) << error;
    EXPECT_FALSE(connection->connected());
}

TEST_F(FirebirdTest, FileOpenedByTheServerIsRefusedByTheEmbeddedEngine)
{
    auto client = connectionTo(server, databaseFile("values"));
    client->connect();
    ReadOnlyQuery query(*client);
    query.setSql("SELECT Id FROM W5Values");
    // The open query keeps the server attached to the file while the embedded engine tries to open
    // it.
    query.open();

    auto local = connectionTo(embedded, databaseFile("values"));
    const std::string error = errorOf([&] { local->connect(); });
    EXPECT_CONTAINS(error, "another program has the file open");
    // The message points to the protocol that would go through the server which already has the
    // file.
    EXPECT_CONTAINS(error, "\"firebird-2.0\"");
    // The server's connection is untouched.
    EXPECT_EQ(query.integer(query.field("Id")), 1);
}

// A port of 127.0.0.1 that nothing listens on, found by binding it.
int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in `address` is still 0, which asks the kernel for a free one; getsockname() then
    // tells which it chose.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Closing the socket leaves the port with no listener, so a connect to it is refused at once.
    close(fd);
    return ntohs(address.sin_port);
}

// A listening socket on 127.0.0.1 that never says a word. With a backlog
// that is already full, the kernel drops every further SYN, as a host that
// does not answer does.
struct SilentListener {
    // Without dropSyns the kernel completes a client's connection though nobody accepts it, so the
    // client gets through and then waits for an answer. With it, even the connection is not made.
    explicit SilentListener(bool dropSyns)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd, 0);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        if (!dropSyns)
            return;
        // One connection, never accepted, fills a backlog of 0.
        fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        // Non-blocking, so the call returns at once; the pause after it lets the connection reach
        // the queue before a test tries its own.
        connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~SilentListener()
    {
        for (const int filler : fillers)
            close(filler);
        close(fd);
    }
    // The struct owns this descriptor and the fillers, and its destructor closes them. It must not
    // be copied, or the same descriptors would be closed twice.
    int fd;
    int port;
    std::vector<int> fillers;
};

TEST_F(FirebirdTest, ConnectWaitsAreBounded)
{
    struct Case {
        const char* name;
        // A function and not a number, so that a listener is created only when its case runs.
        std::function<int()> port;
        const char* part;
        double maxSeconds;
    };
    // Held outside the loop so that a listener outlives the lambda that makes it and is still
    // there during the connect.
    std::unique_ptr<SilentListener> silent, dropping;
    const std::vector<Case> cases = {
        {"closed port", closedPort, "no Firebird server answered", 5},
        {"silent listener",
         [&] { return (silent = std::make_unique<SilentListener>(false))->port; },
         "did not answer within 2 s", 30},
        {"dropped SYNs",
         [&] { return (dropping = std::make_unique<SilentListener>(true))->port; },
         "did not answer within 2 s", 30},
    };
    for (const Case& c : cases) {
        auto connection = connectionTo(server, databaseFile("values"));
        connection->setHostName("127.0.0.1/" + std::to_string(c.port()));
        // A connect timeout of 2 s, with the read timeout left as it was. The limits in `cases`
        // are far looser, to leave room for a slow machine.
        connection->setTimeouts(2, connection->params().readTimeout);
        const auto start = Clock::now();
        const std::string error = errorOf([&] { connection->connect(); });
        const std::chrono::duration<double> took = Clock::now() - start;
        EXPECT_CONTAINS(error, c.part) << c.name;
        EXPECT_LT(took.count(), c.maxSeconds) << c.name;
    }
}

TEST_F(FirebirdTest, InterruptEndsAnAttachThatWaits)
{
    SilentListener silent(false);
    auto connection = connectionTo(server, databaseFile("values"));
    connection->setHostName("127.0.0.1/" + std::to_string(silent.port));
    // Both timeouts are far beyond the limit checked below, so that only the interrupt can end the
    // wait in time.
    connection->setTimeouts(300, 300);
    std::thread interrupter([&] {
        // Once the attach's connection is made, and waits for an answer.
        const int accepted = accept(silent.fd, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Called from this thread while connect() is still running in the other one.
        connection->interrupt();
        close(accepted);
    });
    const auto start = Clock::now();
    std::string error;
    // errorOf() would treat an InterruptedError like any other Error, so the two types are caught
    // apart here.
    try {
        connection->connect();
    } catch (const InterruptedError& interrupted) {
        error = interrupted.what();
    } catch (const Error& other) {
        error = std::string("not an InterruptedError: ") + other.what();
    }
    const std::chrono::duration<double> took = Clock::now() - start;
    // Joined before the checks, as the thread uses `silent` and `connection` by reference.
    interrupter.join();
    EXPECT_EQ(error, "Connecting to the database '" + databaseFile("values") +
                         "' on '127.0.0.1/" + std::to_string(silent.port) +
                         "' was interrupted.");
    // Far below the 300 s it would wait otherwise.
    EXPECT_LT(took.count(), 60);
    EXPECT_FALSE(connection->connected());
}

TEST_F(FirebirdTest, ConnectTimeoutCutsOnlyTheAttachsOwnSocket)
{
    // Another thread's connection, opened while the attach waits, to another
    // port of the same machine: it must come through the attach's timeout.
    SilentListener silent(false);
    SilentListener other(false);
    int mine = -1, attachs = -1;
    std::thread neighbour([&] {
        // Waits for the attach's own connection first, so that the neighbour's socket is opened
        // while the attach is waiting. The descriptor stays open to the end: closing it would end
        // the attach early.
        attachs = accept(silent.fd, nullptr, nullptr);
        mine = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(other.port));
        // Succeeds before anyone accepts it, because the kernel completes the connection for the
        // listening socket.
        connect(mine, reinterpret_cast<sockaddr*>(&address), sizeof address);
    });
    auto connection = connectionTo(server, databaseFile("values"));
    connection->setHostName("127.0.0.1/" + std::to_string(silent.port));
    connection->setTimeouts(2, 300);
    const std::string error = errorOf([&] { connection->connect(); });
    EXPECT_CONTAINS(error, "did not answer within 2 s");
    // `mine` and `attachs` are set in the other thread and may be read only after this join.
    neighbour.join();
    const int peer = accept(other.fd, nullptr, nullptr);
    // On a socket that had been shut down, send() would raise SIGPIPE and end the whole test
    // program; MSG_NOSIGNAL turns that into an error result that the check can report.
    EXPECT_EQ(send(mine, "x", 1, MSG_NOSIGNAL), 1) << "the neighbour's socket was shut down";
    char received = 0;
    // The byte must also arrive, which shows that the connection works end to end.
    EXPECT_EQ(recv(peer, &received, 1, 0), 1);
    close(peer);
    close(mine);
    close(attachs);
}

TEST_F(FirebirdTest, WithoutDescriptorsForTheReadBoundTheConnectFails)
{
    // In a child process, because the lowered limit and the used-up descriptors would break the
    // tests that follow.
    EXPECT_EXIT(
        {
            // The library warmed up, then only two descriptors left free.
            auto connection = connectionTo(server, databaseFile("values"));
            connection->connect();
            connection->disconnect();
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 256;
            setrlimit(RLIMIT_NOFILE, &limit);
            int highest = -1;
            while (true) {
                // Takes up descriptors until none is left under the limit of 256.
                const int fd = open("/dev/null", O_RDONLY);
                if (fd < 0)
                    break;
                // open() hands out the lowest free number, so the last success is the highest.
                // Closing it and the one below leaves two free, too few for the connect to watch
                // its socket.
                highest = fd;
            }
            close(highest);
            close(highest - 1);
            const std::string error = errorOf([&] { connection->connect(); });
            std::fprintf(stderr, "%s\n", error.empty() ? "connected without a bound" : error.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "cannot watch the connection, so a server that stops answering would keep it waiting "
        "without end.*Raise the limit of open files \\(ulimit -n\\)");
}

TEST_F(FirebirdTest, MissingEnginePluginNamesItsPackage)
{
    // A root of the library's whose plugin list points the engine nowhere;
    // in a process of its own, where the library is loaded afresh.
    const std::string root = std::string(serverDir()) + "/no-engine";
    std::filesystem::create_directories(root);
    // The new root links to the installed files, so it differs from the real one in its plugin
    // list alone.
    for (const auto& entry :
         std::filesystem::directory_iterator("/usr/lib/x86_64-linux-gnu/firebird/3.0")) {
        const auto name = entry.path().filename();
        // plugins.conf gets no link, since the write below would then go through it into the
        // installed file. Links left by an earlier run are kept.
        if (name != "plugins.conf" && !std::filesystem::exists(root / name))
            std::filesystem::create_symlink(entry.path(), root / name);
    }
    std::ofstream(root + "/plugins.conf")
        << "Plugin = Engine12 {\n\tModule = /nonexistent/libEngine12\n}\n";
    // The child sets FIREBIRD before its first connection, because the client library looks for
    // its root when it is loaded. The parent's environment is unchanged.
    EXPECT_EXIT(
        {
            setenv("FIREBIRD", root.c_str(), 1);
            auto connection = connectionTo(embedded, databaseFile("values"));
            std::fputs(errorOf([&] { connection->connect(); }).c_str(), stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "install the firebird3.0-server-core package");
}

TEST_F(FirebirdTest, InterruptCancelsALongCallOfTheEmbeddedEngine)
{
    // A count over a cross join that would run for hours; in a process of
    // its own, which must then end normally.
    EXPECT_EXIT(
        {
            std::thread([] {
                // A limit for the whole child. The thread is detached, so it simply ends with the
                // process when the cancel works.
                std::this_thread::sleep_for(std::chrono::seconds(60));
                std::fputs("the call was not cancelled\n", stderr);
                // Leaves at once without clean-up, which could itself wait for the engine's
                // running call. The code 2 fails the check for 0.
                std::_Exit(2);
            }).detach();
            auto connection = connectionTo(embedded, databaseFile("values"));
            connection->connect();
            ReadOnlyQuery query(*connection);
            query.setSql("SELECT COUNT(*) FROM RDB$RELATION_FIELDS A, RDB$RELATION_FIELDS B, "
                         "RDB$RELATION_FIELDS C, RDB$RELATION_FIELDS D");
            std::thread interrupter([&connection] {
                // Long enough for the query to be running in the engine. The pattern below accepts
                // 1 to 9 s in all, so both an early failure and a slow cancel are caught.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                connection->interrupt();
            });
            const auto start = Clock::now();
            const std::string error = errorOf([&] { query.open(); });
            const std::chrono::duration<double> took = Clock::now() - start;
            interrupter.join();
            // A later call fails too, without reaching the engine.
            const std::string later = errorOf([&] { query.open(); });
            connection->disconnect();
            std::fprintf(stderr, "%s after %.0f s\n%s\n", error.c_str(), took.count(),
                         later.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        // The engine counts on the first fetch, which opening the query makes.
        "Reading the query result failed: the call to the embedded Firebird engine was "
        "interrupted\\. after [1-9] s\nThe query failed: the call to the embedded Firebird "
        "engine was interrupted\\.");
}

// An interrupt that meets no running call is kept and fails the next one, here next(). Connecting
// again clears it: the reopened query must print its first Id.
TEST_F(FirebirdTest, InterruptBetweenCallsOfTheEmbeddedEngineFailsTheNextOne)
{
    // The cancel finds no call running; the clean-up that follows must still
    // let go of everything, or the process may crash at its end.
    EXPECT_EXIT(
        {
            auto connection = connectionTo(embedded, databaseFile("values"));
            connection->connect();
            ReadOnlyQuery query(*connection);
            query.setSql("SELECT Id FROM W5Values ORDER BY Id");
            query.open();
            connection->interrupt();
            std::fprintf(stderr, "%s\n", errorOf([&] { query.next(); }).c_str());
            connection->disconnect();
            // A fresh attachment is not touched by the old one's cancel.
            connection->connect();
            query.open();
            std::fprintf(stderr, "then %d\n", query.integer(query.field("Id")));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "Reading the query result failed: the call to the embedded Firebird engine was "
        "interrupted\\.\nthen 1");
}

// ---- The victim server -------------------------------------------------------

pid_t victimPid()
{
    // The server that the other tests use too. A case that stops it must let it run on, and
    // nothing here starts it again after it is killed.
    return serverPid();
}

// Reads the long result until it fails; `midway` runs after the first rows.
// Prints the error and ends the process normally.
[[noreturn]] void readUntilFailure(int readTimeout, const std::function<void(Session&)>& midway)
{
    // Meant for the child of an EXPECT_EXIT. The table must be far longer than the 2000 rows
    // below, since rows the client has already fetched can still be read after the server stops.
    auto connection = connectionTo(server, databaseFile("long-games"));
    // Changes the read timeout only; connecting keeps its usual limit.
    connection->setTimeouts(connection->params().connectTimeout, readTimeout);
    connection->connect();
    ReadOnlyQuery query(*connection);
    query.setSql("SELECT Game_ID, HitOn_ID, Location_1 FROM W5Hits ORDER BY Game_ID");
    const std::string error = errorOf([&] {
        query.open();
        const Field game = query.field("Game_ID");
        for (int row = 0; !query.eof(); ++row, query.next()) {
            query.integer(game);
            // `row` counts from 0, so `midway` runs once, at the 2001st row, when the result is
            // well under way.
            if (row == 2000)
                midway(connection->session());
        }
    });
    // A read that does not fail prints a text that none of the expected patterns match, so the
    // test fails.
    std::fprintf(stderr, "%s\n", error.empty() ? "read to the end" : error.c_str());
    // Runs the exit handlers, but does not destroy the local query and connection. The process
    // must end normally even with the broken attachment still open.
    std::exit(0);
}

// A suite name of its own, so that a test filter can run these cases apart from the others.
class FirebirdVictim : public FirebirdTest {};

TEST_F(FirebirdVictim, StoppedServerFailsTheReadAfterTheReadTimeout)
{
    const pid_t pid = victimPid();
    ASSERT_GT(pid, 0);
    const auto start = Clock::now();
    // A stopped process keeps its sockets open, so the client sees no lost connection and only the
    // read timeout can end the wait.
    EXPECT_EXIT(readUntilFailure(2, [pid](Session&) { kill(pid, SIGSTOP); }),
                ::testing::ExitedWithCode(0),
                "Reading the query result failed: the database server '127.0.0.1/[0-9]+' did not "
                "answer for 2 s");
    // Sent from the parent after the child has ended, and reached even when the check above fails,
    // since EXPECT does not leave the test.
    kill(pid, SIGCONT);
    // Covers the child's start and its end as well as the 2 s timeout, so a clean-up that hangs on
    // the stopped server would show here too.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 60);
}

TEST_F(FirebirdVictim, InterruptEndsABlockedRead)
{
    const pid_t pid = victimPid();
    ASSERT_GT(pid, 0);
    EXPECT_EXIT(readUntilFailure(300,
                                 [pid](Session& session) {
                                     // The server is stopped first so that the read is blocked
                                     // when the interrupt comes. The timeout of 300 s is too long
                                     // to be what ends it.
                                     kill(pid, SIGSTOP);
                                     std::thread([&session] {
                                         // The wait runs in a thread of its own, because the
                                         // reading thread has to return from `midway` and block in
                                         // its next fetch.
                                         std::this_thread::sleep_for(std::chrono::seconds(1));
                                         session.interrupt();
                                     }).detach();
                                 }),
                ::testing::ExitedWithCode(0),
                "Reading the query result failed: the connection to the database server was "
                "interrupted");
    kill(pid, SIGCONT);
}

TEST_F(FirebirdVictim, ServerKilledMidReadFailsTheRead)
{
    const pid_t pid = victimPid();
    ASSERT_GT(pid, 0);
    // The kernel closes a killed process's sockets, so the read fails through the lost connection
    // and not through the 300 s timeout.
    EXPECT_EXIT(readUntilFailure(300, [pid](Session&) { kill(pid, SIGKILL); }),
                ::testing::ExitedWithCode(0),
                "Reading the query result failed: .*was lost: check that the server is running");
}

}  // namespace
}  // namespace quarnel::gamedb

int main(int argc, char** argv)
{
    // Must come before anything loads the client library. The child processes run main() again and
    // so pass through here too.
    quarnel::gamedb::nameFirebirdLockFolder();
    ::testing::InitGoogleTest(&argc, argv);
    // Children start afresh: the client library is loaded at most once.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
