// The Firebird driver reads values, NULLs and dates as their types, through
// the server and the embedded engine, and a run leaves the file's data
// pages as they were.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FirebirdTestSupport.h"
#include "gamedb/ReadOnlyQuery.h"

namespace quarnel::gamedb {
namespace {

// Five rows are walked in Id order, and each block of checks below depends on the next() before it
// having reached the right row. A row added to W5Values in between would shift every later
// expectation.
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

    // Stops the test on an empty result. The Field values looked up above are reused for every
    // row, so a Field stays valid across next().
    ASSERT_FALSE(query.eof());
    EXPECT_EQ(query.integer(small), -7);
    EXPECT_EQ(query.integer(whole), INT32_MIN);
    EXPECT_EQ(query.integer(big), INT32_MAX);
    EXPECT_EQ(query.dateTime(day), (DateTime{2026, 10, 1, 0, 0, 0}));
    EXPECT_EQ(query.dateTime(moment), (DateTime{2026, 10, 1, 14, 40, 5}));
    EXPECT_EQ(query.text(label), "Alpha");
    EXPECT_EQ(query.text(code), "AB");
    // A failed conversion throws but leaves the query on its row: the read of label that follows
    // still finds 'Alpha'. The message names the column as the server does, PRICE, not as it was
    // asked for.
    EXPECT_EQ(errorOf([&] { query.integer(price); }),
              "Cannot read the value '12.50' of column PRICE as an integer.");
    EXPECT_EQ(errorOf([&] { query.dateTime(label); }),
              "Cannot read the value 'Alpha' of column LABEL as a date-time.");

    query.next();  // all NULL
    // NULL reads as the zero of the type asked for and never throws, even for price, whose '12.50'
    // was refused as an integer one row earlier.
    EXPECT_EQ(query.integer(small), 0);
    EXPECT_EQ(query.integer(big), 0);
    EXPECT_EQ(query.integer(price), 0);
    EXPECT_EQ(query.dateTime(day), DateTime::dayZero());
    EXPECT_EQ(query.dateTime(moment), DateTime::dayZero());
    EXPECT_EQ(query.text(label), "");

    query.next();
    EXPECT_EQ(query.integer(small), 32767);
    EXPECT_EQ(query.integer(whole), INT32_MAX);
    EXPECT_EQ(query.integer(big), INT32_MIN);
    // Firebird's own day 0, and a stored 30 December 1899 that is not NULL.
    EXPECT_EQ(query.dateTime(day), (DateTime{1858, 11, 17, 0, 0, 0}));
    EXPECT_EQ(query.dateTime(moment), DateTime::dayZero());
    EXPECT_EQ(query.text(label), "");
    // The whole part is 0, which has no sign of its own, so the minus has to be carried separately
    // or the text would read 0.05.
    EXPECT_EQ(query.text(price), "-0.05");

    query.next();
    // Out-of-range values must throw rather than wrap: cut to 32 bits, 5000000000 would pass for
    // 705032704.
    EXPECT_EQ(errorOf([&] { query.integer(big); }),
              "The value '5000000000' of column BIG lies outside the 32-bit integer range.");
    EXPECT_EQ(query.dateTime(day), (DateTime{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(query.dateTime(moment), (DateTime{9999, 12, 31, 23, 59, 59}));

    query.next();
    // One below INT32_MIN, the nearest value that must be refused; wrapped, it would read as
    // 2147483647.
    EXPECT_EQ(errorOf([&] { query.integer(big); }),
              "The value '-2147483649' of column BIG lies outside the 32-bit integer range.");
    EXPECT_EQ(query.dateTime(day), (DateTime{2024, 2, 29, 0, 0, 0}));

    query.next();
    EXPECT_TRUE(query.eof());
    // Past the last row a read gives 0, as for NULL, instead of throwing, so callers must test
    // eof() to tell the two apart.
    EXPECT_EQ(query.integer(small), 0);
    query.close();

    // The connection serves query after query.
    query.setSql("SELECT Id FROM W5Values WHERE Id > 100");
    query.open();
    EXPECT_TRUE(query.eof());
}

// The value decides whether a column reads as an integer, not the column's type. Rows one and two
// hold whole numbers that fit, row three holds fractions, and row four holds numbers beyond 32
// bits.
TEST_P(FirebirdTest, WholeNumbersInOtherColumnsReadAsIntegers)
{
    auto connection = connectionTo(GetParam(), databaseFile("values"));
    connection->connect();
    ReadOnlyQuery query(*connection);
    query.setSql("SELECT * FROM W5Whole ORDER BY Id");
    query.open();
    const Field columns[] = {query.field("Label"), query.field("Price"), query.field("Ratio"),
                             query.field("Share")};
    // Each row's values stand in the order of `columns`, since the loop pairs them by index.
    const struct {
        std::int32_t values[4];
    } whole[] = {{{5, 5, 5, 5}}, {{INT32_MIN, -21474836, INT32_MIN, -1024}}};
    for (const auto& row : whole) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(query.integer(columns[i]), row.values[i]) << "column " << i;
        // The second pass leaves the query on row three, which the fraction checks after the loop
        // rely on.
        query.next();
    }
    EXPECT_EQ(errorOf([&] { query.integer(columns[0]); }),
              "Cannot read the value '5.5' of column LABEL as an integer.");
    // The message quotes the value with the column's own number of decimals, so PRICE shows 5.50
    // where LABEL and RATIO show 5.5.
    EXPECT_EQ(errorOf([&] { query.integer(columns[1]); }),
              "Cannot read the value '5.50' of column PRICE as an integer.");
    EXPECT_EQ(errorOf([&] { query.integer(columns[2]); }),
              "Cannot read the value '5.5' of column RATIO as an integer.");
    query.next();
    EXPECT_EQ(errorOf([&] { query.integer(columns[0]); }),
              "The value '2147483648' of column LABEL lies outside the 32-bit integer range.");
    EXPECT_EQ(errorOf([&] { query.integer(columns[2]); }),
              "The value '3000000000' of column RATIO lies outside the 32-bit integer range.");
    EXPECT_EQ(errorOf([&] { query.integer(columns[3]); }),
              "The value '3000000000' of column SHARE lies outside the 32-bit integer range.");
}

// In SQL dialect 1 a DATE column also holds a time of day, so 14:40:05 must survive the read. A
// driver that took DATE for a bare day would return midnight.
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
    // A double holds 3000000000 exactly, and the message must print it in full, without an
    // exponent or decimals.
    EXPECT_EQ(errorOf([&] { query.integer(query.field("hits")); }),
              "The value '3000000000' of column HITS lies outside the 32-bit integer range.");
}

// ---- What a run may change in the file -------------------------------------

// The page size and the pages of a database file.
std::vector<std::string> pagesOf(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header page keeps the page size in bytes 16 and 17, low byte first: 0x00 and 0x10 give 0
    // + 16 * 256 = 4096. Without the casts a byte of 0x80 or more could turn negative and spoil
    // the sum. The file must have at least 18 bytes.
    const std::size_t size = static_cast<unsigned char>(bytes[16]) |
                             static_cast<unsigned char>(bytes[17]) << 8;
    std::vector<std::string> pages;
    // A size of 0 would never advance `at`, so it yields no pages instead of an endless loop.
    for (std::size_t at = 0; size && at < bytes.size(); at += size)
        pages.push_back(bytes.substr(at, size));
    return pages;
}

// Whether a process has the file open.
bool holdsFile(pid_t pid, const std::string& file)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    // With the error code, a folder that cannot be opened, as when the process has gone, gives an
    // empty range and so false. Links are compared as path text, so `file` must be spelled as the
    // kernel reports it: absolute and with symlinks resolved.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (std::filesystem::read_symlink(entry.path(), error) == file)
            return true;
    return false;
}

// Each fixture is copied, its pages are read, 60 queries run on the copy, and the pages are
// compared once the file is at rest. The fixtures themselves are never opened by an engine here.
TEST_P(FirebirdTest, ReadingLeavesEveryPageButHeaderAndInventoryAlone)
{
    // The page types that may change: the header, whose counters every
    // attachment moves, and the transaction inventory.
    constexpr char header = 1, inventory = 3;
    // "firebird-2.0" becomes "firebird20" and "firebirdd-2.0" becomes "firebirdd20", so each
    // protocol works on a copy of its own.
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
        const auto before = pagesOf(file);
        {
            // The inner block destroys the query and then the connection before the pages are read
            // again.
            auto connection = connectionTo(GetParam(), file);
            connection->connect();
            ReadOnlyQuery query(*connection);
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
        // Waits at most 600 * 100 ms, or 60 s, then compares anyway. The embedded engine runs
        // inside this process, so there is no server to wait for.
        for (int i = 0; !GetParam().embedded && holdsFile(server, file) && i < 600; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto after = pagesOf(file);
        // Has to stop the test on a mismatch, because the loop indexes both lists up to
        // before.size(). It also catches a run that made the file grow.
        ASSERT_EQ(after.size(), before.size());
        std::string changed;
        // A page's first byte is its type, and the type after the run decides whether a change is
        // allowed. Offending pages are collected, so one failure lists them all.
        for (std::size_t page = 0; page < before.size(); ++page)
            if (before[page] != after[page] && after[page][0] != header &&
                after[page][0] != inventory)
                changed += " " + std::to_string(page) + " (type " +
                           std::to_string(static_cast<int>(after[page][0])) + ")";
        EXPECT_EQ(changed, "") << "pages changed";
    }
}

}  // namespace
}  // namespace quarnel::gamedb
