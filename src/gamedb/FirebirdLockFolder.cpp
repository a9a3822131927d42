/*
 * Picks a folder name for the engine's lock files, puts it in the environment, and later makes and
 * checks the folder. The two stages share only FIREBIRD_LOCK: readyFirebirdLockFolder() works the
 * name out again and compares, to tell a generated name from the user's choice. Naming must
 * therefore come first, and the places must give the same name both times.
 */
#include "FirebirdLockFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Errors.h"
#include "base/MessageText.h"

namespace quarnel::gamedb {

namespace {

constexpr const char* whatToDo =
    "Set FIREBIRD_LOCK to a folder of your own with mode 0700, or remove that one.";

std::string environment(const char* name)
{
    // A variable that is unset and one that is set to nothing both come out as "".
    const char* value = std::getenv(name);
    return value ? value : "";
}

LockFolderPlaces processPlaces()
{
    return {environment("FIREBIRD_LOCK"), environment("XDG_RUNTIME_DIR"), "/tmp", geteuid()};
}

// Why `info` is no folder of `user`'s alone, or "" when it is one.
std::string notPrivate(const struct stat& info, uid_t user)
{
    if (S_ISLNK(info.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return "is no folder";
    if (info.st_uid != user)
        return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    // The mask keeps the set-uid, set-gid and sticky bits, so 01700 is refused just as 0755 is.
    if ((info.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return std::string("has mode ") + mode + ", not 0700";
    }
    return "";
}

}  // namespace

std::string firebirdLockFolderName(const LockFolderPlaces& places)
{
    if (!places.configured.empty())
        return "";
    struct stat info;
    // lstat does not follow a link, so a linked, missing or foreign runtimeDir falls through to
    // temporaryDir. That folder is shared between users, hence the uid in the name: user 1000 gets
    // /tmp/quarnel-firebird-1000.
    if (!places.runtimeDir.empty() && lstat(places.runtimeDir.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == places.user)
        return places.runtimeDir + "/quarnel-firebird";
    return places.temporaryDir + "/quarnel-firebird-" + std::to_string(places.user);
}

void makeFirebirdLockFolder(const std::string& folder, const LockFolderPlaces& places)
{
    // mkdir never follows a link in the folder's place; it fails instead.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw LibraryError("Cannot make the folder " + quarnel::quoted(folder) +
                           " for the lock files of the embedded Firebird engine: " +
                           std::strerror(errno) + ". " + whatToDo);
    struct stat info;
    // Runs for a new folder and for one left by an earlier run (EEXIST) alike. With stat instead,
    // a link would pass as the folder it points to.
    if (lstat(folder.c_str(), &info) != 0)
        throw LibraryError("Cannot use the folder " + quarnel::quoted(folder) +
                           " for the lock files of the embedded Firebird engine: " +
                           std::strerror(errno) + ". " + whatToDo);
    if (const std::string why = notPrivate(info, places.user); !why.empty())
        throw LibraryError("The embedded Firebird engine does not keep its lock files in " +
                           quarnel::quoted(folder) + ": it " + why +
                           ", and another user could reach your files through them. " +
                           whatToDo);
}

void nameFirebirdLockFolder()
{
    const std::string folder = firebirdLockFolderName(processPlaces());
    // Overwriting matters when FIREBIRD_LOCK exists but is empty: that counts as not configured,
    // and without the 1 setenv would leave it empty.
    if (!folder.empty())
        setenv("FIREBIRD_LOCK", folder.c_str(), 1);
}

void readyFirebirdLockFolder()
{
    const LockFolderPlaces places = processPlaces();
    if (places.configured.empty())
        throw LibraryError("The embedded Firebird engine has no folder for its lock files: "
                           "FIREBIRD_LOCK is not set. Set it to a folder of your own with "
                           "mode 0700.");
    // The user's own choice stands; the one named for them is checked.
    const std::string named = firebirdLockFolderName({"", places.runtimeDir,
                                                      places.temporaryDir, places.user});
    // The name was computed with an empty `configured`, which would otherwise have made it "". Any
    // path that differs from it is neither made nor checked here.
    if (places.configured == named)
        makeFirebirdLockFolder(named, places);
}

}  // namespace quarnel::gamedb
