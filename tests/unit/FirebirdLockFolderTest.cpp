// The embedded Firebird engine's lock folder is the user's alone: one per
// user, kept from run to run; a folder or link that someone else planted in
// its place is never used, nor changed. "Another user" is the test's own
// uid seen from a user one higher, so no root is needed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "gamedb/Errors.h"
#include "gamedb/FirebirdLockFolder.h"

namespace quarnel::gamedb {
namespace {

namespace fs = std::filesystem;

// Runs the naming and the making of the lock folder inside a scratch directory of each test's own,
// which plays the part of the shared temporary directory. SetUp works out the path expected for
// the current uid. Tests then either ask for the name alone or plant something at that path and
// call `refusal`, which turns a thrown LibraryError into text that can be compared. TearDown
// removes the whole scratch directory, so tests leave nothing for one another.
class FirebirdLockFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = (fs::temp_directory_path() / "lock-folder-test-XXXXXX").string();
        // mkdtemp overwrites the X's in place, hence the writable local string. `base` is set
        // after the check, so a failure leaves it empty instead of holding the raw template.
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        base = name;
        places = {"", "", base, geteuid()};
        folder = base + "/quarnel-firebird-" + std::to_string(geteuid());
    }
    void TearDown() override { fs::remove_all(base); }

    static mode_t modeOf(const std::string& path)
    {
        struct stat info;
        // lstat does not follow links, so a planted link reports its own mode and not its
        // target's. A path that cannot be read gives 0, which cannot pass for 0700.
        return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // The error of making `folder` for `as`, or "".
    std::string refusal(const LockFolderPlaces& as)
    {
        try {
            makeFirebirdLockFolder(folder, as);
            return "";
        } catch (const LibraryError& error) {
            return error.what();
        }
    }

    std::string base;
    LockFolderPlaces places;
    std::string folder;
};

TEST_F(FirebirdLockFolderTest, NameIsTheUsersOwnAndNothingIsMade)
{
    EXPECT_EQ(firebirdLockFolderName(places), folder);
    places.runtimeDir = base + "/run";
    // A runtime folder that is missing, or not the user's, is passed over.
    EXPECT_EQ(firebirdLockFolderName(places), folder);
    fs::create_directory(places.runtimeDir);
    // The runtime folder exists now but belongs to the test's uid. Seen from uid 1001 when the
    // test runs as 1000, it is passed over and the name ends in 1001.
    EXPECT_EQ(firebirdLockFolderName({"", places.runtimeDir, base, geteuid() + 1}),
              base + "/quarnel-firebird-" + std::to_string(geteuid() + 1));
    // Inside the user's own runtime folder the name needs no uid to stay distinct.
    EXPECT_EQ(firebirdLockFolderName(places), places.runtimeDir + "/quarnel-firebird");
    // A configured folder wins even over a usable runtime folder; the empty name says there is
    // none to make.
    places.configured = base + "/mine";
    EXPECT_EQ(firebirdLockFolderName(places), "");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(places.runtimeDir + "/quarnel-firebird"));
}

TEST_F(FirebirdLockFolderTest, OwnFolderIsMadeThenReused)
{
    EXPECT_EQ(refusal(places), "");
    EXPECT_EQ(modeOf(folder), 0700u);
    // A file inside shows that the second call keeps the folder instead of making it anew.
    const std::string kept = folder + "/fb_init";
    std::FILE* lockFile = std::fopen(kept.c_str(), "w");
    ASSERT_NE(lockFile, nullptr);
    std::fclose(lockFile);
    EXPECT_EQ(refusal(places), "");
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(FirebirdLockFolderTest, PlantedFolderOrLinkIsRefusedAndLeftAsItIs)
{
    const std::string victim = base + "/victim";
    fs::create_directory(victim);
    // create_directory is subject to the umask; the exact mode is set here because the loop
    // compares against 0700 later.
    chmod(victim.c_str(), 0700);
    const struct {
        const char* name;
        // Planting waits for the loop, since every case needs the path to be free first. The 0777
        // case adds a chmod because a umask of 022 would turn mkdir's mode into 0755.
        std::function<bool()> plant;
        uid_t user;
        std::string why;
    } cases[] = {
        {"a link to a folder of ours",
         [&] { return symlink(victim.c_str(), folder.c_str()) == 0; }, geteuid(),
         "it is a symbolic link"},
        {"a file",
         [&] {
             std::FILE* file = std::fopen(folder.c_str(), "w");
             return file && std::fclose(file) == 0;
         },
         geteuid(),
         "it is no folder"},
        {"a folder others may write to",
         [&] { return mkdir(folder.c_str(), 0777) == 0 && chmod(folder.c_str(), 0777) == 0; },
         geteuid(), "it has mode 0777, not 0700"},
        // Made by the test's user, seen by the next uid.
        {"a folder of another user's", [&] { return mkdir(folder.c_str(), 0700) == 0; },
         geteuid() + 1, "it belongs to another user (uid " + std::to_string(geteuid())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes a link itself and not what it points to, so the victim folder
        // outlives the first case.
        fs::remove_all(folder);
        ASSERT_TRUE(c.plant());
        const mode_t before = modeOf(folder);
        const std::string error = refusal({"", "", base, c.user});
        EXPECT_NE(error.find("does not keep its lock files in '" + folder + "': " + c.why),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("Set FIREBIRD_LOCK to a folder of your own"), std::string::npos)
            << error;
        EXPECT_EQ(modeOf(folder), before);
        EXPECT_EQ(modeOf(victim), 0700u);
        EXPECT_TRUE(fs::is_empty(victim));
    }
}

TEST_F(FirebirdLockFolderTest, FolderThatCannotBeMadeSaysWhy)
{
    // The parent directory does not exist, so the making itself fails, not a check of something
    // already there.
    folder = base + "/missing/quarnel-firebird-0";
    const std::string error = refusal(places);
    EXPECT_NE(error.find("Cannot make the folder '" + folder + "'"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace quarnel::gamedb
