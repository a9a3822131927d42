#include "FirebirdLockFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Error.h"
#include "MessageText.h"

namespace quarnel::gamedb {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

LockFolderPlaces processPlaces()
{
    return {environment("FIREBIRD_LOCK"), "/tmp/firebird", environment("XDG_RUNTIME_DIR"),
            "/tmp"};
}

// The library makes its default folder itself when it may.
bool libraryDefaultServes(const std::string& folder)
{
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0)
        return errno == ENOENT && access(folder.substr(0, folder.rfind('/')).c_str(),
                                         W_OK | X_OK) == 0;
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

// A directory of ours alone: not a link, our own, nobody else's to read.
bool isPrivateFolder(const std::string& folder)
{
    struct stat info;
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
}

}  // namespace

std::string chooseFirebirdLockFolder(const LockFolderPlaces& places)
{
    if (!places.configured.empty() || libraryDefaultServes(places.libraryDefault))
        return "";
    std::string candidates[2];
    if (!places.runtimeDir.empty())
        candidates[0] = places.runtimeDir + "/quarnel-firebird";
    candidates[1] = places.temporaryDir + "/quarnel-firebird-" + std::to_string(geteuid());
    for (const std::string& folder : candidates) {
        if (folder.empty())
            continue;
        // mkdir never follows a link in the folder's place; it fails instead.
        mkdir(folder.c_str(), 0700);
        if (isPrivateFolder(folder))
            return folder;
    }
    std::string fresh = candidates[1] + "-XXXXXX";
    if (mkdtemp(fresh.data()))
        return fresh;
    throw LibraryError("Cannot make a private folder for the lock files of the embedded "
                       "Firebird engine in " + quoted(places.temporaryDir) + ": " +
                       std::strerror(errno) +
                       ". Set FIREBIRD_LOCK to a folder of your own with mode 0700.");
}

void prepareFirebirdLockFolder() noexcept
{
    try {
        const std::string folder = chooseFirebirdLockFolder(processPlaces());
        if (!folder.empty())
            setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    } catch (...) {
        // checkFirebirdLockFolder() says so when the engine is wanted.
    }
}

void checkFirebirdLockFolder()
{
    const LockFolderPlaces places = processPlaces();
    if (!places.configured.empty() || libraryDefaultServes(places.libraryDefault))
        return;
    throw LibraryError("The embedded Firebird engine has no folder for its lock files: " +
                       quoted(places.libraryDefault) +
                       " is not writable and no private folder could be made in " +
                       quoted(places.temporaryDir) +
                       ". Set FIREBIRD_LOCK to a folder of your own with mode 0700.");
}

}  // namespace quarnel::gamedb
