// What the Firebird driver says when it cannot connect or read: names and
// passwords of any kind, missing tables and columns, bad files, a file that
// is held or read-only, and an engine plugin that is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FirebirdTestSupport.h"
#include "gamedb/ClientLibraries.h"
#include "gamedb/FirebirdLockFolder.h"
#include "gamedb/ReadOnlyQuery.h"
#include "support/TestPasswords.h"

namespace quarnel::gamedb {
namespace {

// ---- Names and passwords ------------------------------------------------------

TEST_P(FirebirdTest, NonAsciiPathAndPasswordWork)
{
    // The folder and the file name both hold letters outside ASCII, so the path is tested as well
    // as the password.
    const std::filesystem::path folder = std::filesystem::path(serverDir()) / "db" / "Zoë";
    std::filesystem::create_directories(folder);
    std::string protocol = GetParam().protocol;
    // Leaves only letters and digits of the protocol's name, which gives a plain part for the file
    // name: "firebird-2.0" becomes "firebird20".
    std::erase_if(protocol, [](char c) { return !std::isalnum(c); });
    const std::string file = (folder / ("Ärger-" + protocol + ".fdb")).string();
    // Without overwrite_existing, copy_file() would fail on the copy that an earlier run left
    // behind.
    std::filesystem::copy_file(databaseFile("values"), file,
                               std::filesystem::copy_options::overwrite_existing);
    // The test runs under the C locale; the names are UTF-8 all the same.
    auto connection = connectionTo(GetParam(), file, testing::umlautPassword);
    connection->setUser("ZOE");
    connection->connect();
    ReadOnlyQuery query(*connection);
    // RDB$DATABASE is Firebird's system table with exactly one row, so the count is 1 whatever the
    // file holds.
    query.setSql("SELECT COUNT(*) AS Tables FROM RDB$DATABASE");
    query.open();
    EXPECT_EQ(query.integer(query.field("Tables")), 1);
    query.close();
    connection->disconnect();

    // A password that differs from the one that just worked. The connection had to be closed
    // first, as the new password is tried by a fresh connect.
    connection->setPassword("Grüsse-Ärger");
    const std::string error = errorOf([&] { connection->connect(); });
    if (GetParam().embedded)
        EXPECT_EQ(error, "");  // the engine in-process trusts its user
    else
        EXPECT_CONTAINS(error, "the user name or password is wrong");
    // Checked for both kinds of engine: an error must not repeat any of the password, not even one
    // that was refused.
    EXPECT_EQ(error.find("Grüsse"), std::string::npos) << error;
}

TEST_P(FirebirdTest, DatabaseTooLongForTheAttachIsRefused)
{
    // Cut to 16 bits, the length would name only the values file.
    const std::string database = databaseFile("values") + std::string(65536, '/');
    auto connection = connectionTo(GetParam(), database);
    const std::string error = errorOf([&] { connection->connect(); });
    // The message has to give the full length. A path of 40 bytes becomes 40 + 65536 = 65576 bytes
    // here, of which the low 16 bits are 40 again: a check made after such a cut would let it
    // through.
    EXPECT_CONTAINS(error, "The Database value is " + std::to_string(database.size()) +
                               " bytes long, more than the 32767 that Firebird's attach can "
                               "carry: set Database in the [HitTableSettings] group of the "
                               "settings file");
    EXPECT_FALSE(connection->connected());

    // Straight to the driver, with the settings file that messages name.
    ConnectionParams params = paramsFor(GetParam(), databaseFile("values"));
    // One byte over the limit of 255, the largest length that a single byte can hold.
    params.password = std::string(256, 'p');
    params.sources.settingsFile = "the settings file /home/op/.config/Quarnel.conf";
    ConnectInterrupt interrupt;
    EXPECT_EQ(errorOf([&] { loadFirebirdDriver(GetParam().embedded)->connect(params, interrupt); }),
              "The password is 256 bytes long, more than the 255 that Firebird's connection "
              "settings can carry: shorten it in the [HitTableSettings] group of the settings "
              "file /home/op/.config/Quarnel.conf.");
}

TEST_F(FirebirdTest, EmbeddedDatabaseWithAColonSaysWhy)
{
    // One value is a server's host before a path, the other a local path with a colon inside a
    // folder's name. The embedded engine has to explain the colon for both, not claim that
    // something is not installed.
    for (const std::string& database :
         {serverHost() + ":" + databaseFile("values"), std::string(serverDir()) + "/co:lon/a.fdb"}) {
        auto connection = connectionTo(embedded, database);
        const std::string error = errorOf([&] { connection->connect(); });
        EXPECT_CONTAINS(error, "reads the text before a ':' in Database as the name of a server");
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
    // Other users may enter the folder and read the file, but nobody has write permission on it:
    // the child below can reach the file after it has changed its user, and only the missing write
    // access is left to fail.
    chmod(folder.c_str(), 0755);
    chmod(file.c_str(), 0444);
    // Root may write any file: the child becomes another user first.
    EXPECT_EXIT(
        {
            if (geteuid() == 0) {
                // The group goes first: once setuid() has given up root, the process may no longer
                // change its group. Status 3 makes a failed change fail the test instead of
                // running on as root.
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    std::exit(3);
                // The variable is inherited from the parent, which ran as root. It is cleared
                // before the lock folder is named anew, now as the changed user.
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
    // The error is expected from open(), not from setSql(), which is called outside errorOf().
    std::string error = errorOf([&] { query.open(); });
    EXPECT_CONTAINS(error, "The query failed: ");
    // Firebird turns names without quotes into capitals, so W5Hits comes back as W5HITS.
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
    // This query is valid and opens. The missing column is found only when field() looks it up in
    // the result, so the message keeps the caller's spelling, Location_1, where the server's error
    // above had LOCATION_1.
    query.setSql("SELECT Id FROM W5Values");
    query.open();
    EXPECT_CONTAINS(errorOf([&] { query.field("Location_1"); }), "no column Location_1");
}

// A copy of a database whose header claims an older on-disk structure.
std::string oldStructureCopy()
{
    const std::string copy = std::string(serverDir()) + "/db/old-structure.fdb";
    std::filesystem::copy_file(databaseFile("dialect1"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    // Opened for reading as well as writing: with std::ios::out alone the copy would be emptied,
    // and the header would be all that is left of it.
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(18);  // the header page's ODS version: 11 of Firebird 2.5
    file.write("\x0b\x80", 2);
    return copy;
}

std::string junkFile()
{
    const std::string junk = std::string(serverDir()) + "/db/junk.fdb";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before its path is handed to a connect.
    std::ofstream(junk) << std::string(70000, 'x');
    return junk;
}

TEST_P(FirebirdTest, BadDatabaseFilesSayWhatIsWrong)
{
    struct Case {
        std::string database;
        std::vector<std::string> parts;
    };
    // The two helper files are made anew while this list is built, once for each protocol. In the
    // Windows path, four backslashes in the literal stand for two: the message shows each
    // backslash of the path doubled.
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
    // Only for the server, as the embedded engine accepts any password.
    auto connection = connectionTo(server, databaseFile("values"), "Secret-Pw-42");
    const std::string error = errorOf([&] { connection->connect(); });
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
    // The open query keeps the server's attachment in use, and with it the file, while the
    // embedded engine tries to open it.
    query.open();

    auto local = connectionTo(embedded, databaseFile("values"));
    const std::string error = errorOf([&] { local->connect(); });
    EXPECT_CONTAINS(error, "another program has the file open");
    EXPECT_CONTAINS(error, "\"firebird-2.0\"");
    // The server's connection is untouched.
    EXPECT_EQ(query.integer(query.field("Id")), 1);
}
TEST_F(FirebirdTest, MissingEnginePluginNamesItsPackage)
{
    // A root of the library's whose plugin list points the engine nowhere;
    // in a process of its own, where the library is loaded afresh.
    const std::string root = std::string(serverDir()) + "/no-engine";
    std::filesystem::create_directories(root);
    for (const auto& entry :
         std::filesystem::directory_iterator("/usr/lib/x86_64-linux-gnu/firebird/3.0")) {
        const auto name = entry.path().filename();
        // plugins.conf is left out because it is written below: through a link, that write would
        // change the installed file. Entries that are already there stem from an earlier run, and
        // linking them again would fail.
        if (name != "plugins.conf" && !std::filesystem::exists(root / name))
            std::filesystem::create_symlink(entry.path(), root / name);
    }
    std::ofstream(root + "/plugins.conf")
        << "Plugin = Engine12 {\n\tModule = /nonexistent/libEngine12\n}\n";
    // The variable is set in the child alone, so that the tests that follow in this process keep
    // the installed root.
    EXPECT_EXIT(
        {
            setenv("FIREBIRD", root.c_str(), 1);
            auto connection = connectionTo(embedded, databaseFile("values"));
            std::fputs(errorOf([&] { connection->connect(); }).c_str(), stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "install the firebird3.0-server-core package");
}

}  // namespace
}  // namespace quarnel::gamedb
