// The embedded Firebird engine's lock folder is the user's alone: a folder
// or link that someone else planted in its place is never used, nor
// changed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "gamedb/Error.h"
#include "gamedb/FirebirdLockFolder.h"

namespace quarnel::gamedb {
namespace {

namespace fs = std::filesystem;

// Stands in for a user other than the one running the tests.
constexpr uid_t otherUser = 65534;  // nobody

class FirebirdLockFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = (fs::temp_directory_path() / "lock-folder-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        base = name;
        // The library's default cannot be made: its parent is missing.
        places = {"", base + "/missing/firebird", "", base};
        planted = base + "/quarnel-firebird-" + std::to_string(geteuid());
    }
    void TearDown() override { fs::remove_all(base); }

    static mode_t modeOf(const std::string& path)
    {
        struct stat info;
        return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // A fresh folder of ours, not the planted one.
    void expectFresh(const std::string& chosen)
    {
        EXPECT_TRUE(chosen.starts_with(planted + "-")) << chosen;
        EXPECT_EQ(modeOf(chosen), 0700u) << chosen;
    }

    std::string base;
    LockFolderPlaces places;
    std::string planted;
};

TEST_F(FirebirdLockFolderTest, ConfiguredOrDefaultFolderIsLeftToTheLibrary)
{
    places.configured = base + "/mine";
    EXPECT_EQ(chooseFirebirdLockFolder(places), "");
    places.configured.clear();
    places.libraryDefault = base + "/firebird";  // can be made
    EXPECT_EQ(chooseFirebirdLockFolder(places), "");
}

TEST_F(FirebirdLockFolderTest, OwnFolderIsMadeOrReused)
{
    EXPECT_EQ(chooseFirebirdLockFolder(places), planted);
    EXPECT_EQ(modeOf(planted), 0700u);
    EXPECT_EQ(chooseFirebirdLockFolder(places), planted);

    places.runtimeDir = base + "/run";
    fs::create_directory(places.runtimeDir);
    EXPECT_EQ(chooseFirebirdLockFolder(places), places.runtimeDir + "/quarnel-firebird");
}

TEST_F(FirebirdLockFolderTest, PlantedFolderOrLinkIsNeverUsed)
{
    const std::string victim = base + "/victim";
    fs::create_directory(victim);
    chmod(victim.c_str(), 0700);
    const struct {
        const char* name;
        std::function<bool()> plant;
    } cases[] = {
        {"a link to a folder of ours",
         [&] { return symlink(victim.c_str(), planted.c_str()) == 0; }},
        {"a folder others may write to",
         [&] { return mkdir(planted.c_str(), 0777) == 0 && chmod(planted.c_str(), 0777) == 0; }},
        {"a folder of another user's",
         [&] {
             return mkdir(planted.c_str(), 0700) == 0 &&
                    chown(planted.c_str(), otherUser, otherUser) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(planted);
        if (!c.plant()) {
            // Only root can give a folder to another user.
            EXPECT_NE(geteuid(), 0u) << "cannot plant " << c.name;
            continue;
        }
        const mode_t before = modeOf(planted);
        expectFresh(chooseFirebirdLockFolder(places));
        EXPECT_EQ(modeOf(planted), before);
        EXPECT_EQ(modeOf(victim), 0700u);
    }
}

TEST_F(FirebirdLockFolderTest, NoFolderToBeHadIsRefusedWithWhatToDo)
{
    places.temporaryDir = base + "/missing";
    try {
        chooseFirebirdLockFolder(places);
        ADD_FAILURE() << "no error";
    } catch (const LibraryError& error) {
        EXPECT_NE(std::string(error.what()).find("Set FIREBIRD_LOCK to a folder of your own"),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace quarnel::gamedb
