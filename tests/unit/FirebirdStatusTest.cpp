// Reading the Firebird client library's status vectors: which error they
// hold, its numbers and texts, and what they say about the cause.

#include <gtest/gtest.h>

#include <cerrno>
#include <initializer_list>
#include <vector>

#include "gamedb/FirebirdStatus.h"

namespace quarnel::gamedb {
namespace {

// Builds status vectors by hand, so the functions that read them can be tested without a server or
// a database file. A vector is a flat run of tags and their values, and `text` fits a string's
// address into one such place; string literals suit it because they live as long as the program.
// The constants pair up causes that share error codes, and the tests ask each reader about them.
ISC_STATUS text(const char* value)
{
    return reinterpret_cast<ISC_STATUS>(value);
}

struct Status {
    // Adds the end mark that readers stop at, so the constants below leave it out. `Status{}` also
    // comes here, with an empty list, and holds the end mark alone.
    Status(std::initializer_list<ISC_STATUS> arguments) : vector(arguments)
    {
        vector.push_back(isc_arg_end);
    }
    // Lets a Status stand wherever the library's plain pointer is expected, as in the case table.
    // The pointer is good only while the Status lives.
    operator const ISC_STATUS*() const { return vector.data(); }
    std::vector<ISC_STATUS> vector;
};

const Status missingLocal = {isc_arg_gds, isc_io_error, isc_arg_string, text("open"),
                             isc_arg_string, text("/x.fdb"), isc_arg_gds, isc_io_open_err,
                             isc_arg_unix, ENOENT};
// Here the cause comes as a message text instead of an errno, and must still count as a missing
// file.
const Status missingRemote = {isc_arg_gds, isc_io_error, isc_arg_string, text("open"),
                              isc_arg_string, text("/x.fdb"), isc_arg_gds, isc_io_open_err,
                              isc_arg_interpreted, text("No such file or directory")};
const Status missingWindows = {isc_arg_gds, isc_io_error, isc_arg_string, text("CreateFile"),
                               isc_arg_gds, isc_io_open_err, isc_arg_win32, 3};
// Same error codes as `missingLocal`, with EACCES in place of ENOENT: a failed open alone does not
// mean that the file is missing.
const Status deniedLocal = {isc_arg_gds, isc_io_error, isc_arg_string, text("open"),
                            isc_arg_gds, isc_io_open_err, isc_arg_unix, EACCES};
const Status readOnly = {isc_arg_gds, isc_no_priv, isc_arg_string, text("read-write"),
                         isc_arg_string, text("database"), isc_arg_string, text("/x.fdb")};
// Shares isc_no_priv with `readOnly`; what sets the two apart is their texts, so the code alone
// cannot decide.
const Status noSelect = {isc_arg_gds, isc_no_priv, isc_arg_string, text("SELECT"),
                         isc_arg_string, text("TABLE"), isc_arg_string, text("W5HITS")};
const Status lostServer = {isc_arg_gds, isc_network_error, isc_arg_string, text("host"),
                           isc_arg_gds, isc_net_read_err};
// A counted string takes three places: the codes after it must still be seen.
const Status afterCounted = {isc_arg_gds, isc_random, isc_arg_cstring, 3, text("abc"),
                             isc_arg_gds, isc_login};
const Status olderStructure = {isc_arg_gds, isc_wrong_ods, isc_arg_string, text("/x.fdb"),
                               isc_arg_number, 11, isc_arg_number, 0, isc_arg_number, 12,
                               isc_arg_number, 0};

TEST(FirebirdStatusTest, CausesAreToldApart)
{
    const struct {
        const char* name;
        const ISC_STATUS* status;
        bool missing, readOnlyFile, network;
    } cases[] = {
        {"missing file", missingLocal, true, false, false},
        {"missing file on a server", missingRemote, true, false, false},
        {"missing file on Windows", missingWindows, true, false, false},
        {"file not readable", deniedLocal, false, false, false},
        {"file only readable", readOnly, false, true, false},
        {"no right to a table", noSelect, false, false, false},
        {"lost server", lostServer, false, false, true},
        {"after a counted string", afterCounted, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isMissingFile(c.status), c.missing) << c.name;
        EXPECT_EQ(isReadOnlyFile(c.status), c.readOnlyFile) << c.name;
        EXPECT_EQ(isNetworkFailure(c.status), c.network) << c.name;
    }
}

TEST(FirebirdStatusTest, CodesNumbersAndTextsAreFound)
{
    // Taking two places for every argument would pair (cstring, 3), (address, gds), (isc_login,
    // end) and miss this code.
    EXPECT_TRUE(hasCode(afterCounted, isc_login));
    EXPECT_TRUE(hasCode(afterCounted, isc_random));
    EXPECT_FALSE(hasCode(afterCounted, 3));  // a length is no code
    // Part of a text is enough: "bc" is found within "abc".
    EXPECT_TRUE(hasText(afterCounted, "bc"));
    EXPECT_TRUE(hasText(readOnly, "read-write"));
    EXPECT_FALSE(hasText(noSelect, "read-write"));

    // Positions count from 0 and cover the number arguments alone: the file name is skipped, and
    // 11, 0, 12, 0 stand at 0 to 3. Position 4 is past the last one and gives -1, as does a code
    // the vector does not hold.
    EXPECT_EQ(numberAfter(olderStructure, isc_wrong_ods, 0), 11);
    EXPECT_EQ(numberAfter(olderStructure, isc_wrong_ods, 2), 12);
    EXPECT_EQ(numberAfter(olderStructure, isc_wrong_ods, 4), -1);
    EXPECT_EQ(numberAfter(olderStructure, isc_login, 0), -1);
    EXPECT_EQ(numberAfter(Status{}, isc_wrong_ods, 0), -1);
}

}  // namespace
}  // namespace quarnel::gamedb
