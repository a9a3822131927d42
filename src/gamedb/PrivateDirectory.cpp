#include "PrivateDirectory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "Errors.h"
#include "base/MessageText.h"

namespace quarnel::gamedb {

namespace {

// The folders that exist now: process-wide, as an ending of the process is.
struct LiveFolders {
    std::mutex guard;
    std::vector<std::string> paths;
};

LiveFolders& liveFolders()
{
    // Never destroyed: destructors of other statics use it at exit.
    static auto* folders = new LiveFolders;
    return *folders;
}

}  // namespace

PrivateDirectory::PrivateDirectory()
{
    const char* base = std::getenv("TMPDIR");
    const std::string parent = base && *base ? base : "/tmp";
    std::string name = parent + "/quarnel-XXXXXX";
    if (!mkdtemp(name.data()))
        throw LibraryError("Cannot create a private folder for temporary files in " +
                           quarnel::quoted(parent) + ": " + std::strerror(errno) +
                           ". Set TMPDIR to a folder you can write to.");
    path_ = std::move(name);
    LiveFolders& live = liveFolders();
    const std::lock_guard lock(live.guard);
    live.paths.push_back(path_);
}

PrivateDirectory::~PrivateDirectory()
{
    LiveFolders& live = liveFolders();
    const std::lock_guard lock(live.guard);
    std::erase(live.paths, path_);
    // Left behind if it cannot go: it holds only temporary files.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void PrivateDirectory::removeAllNow() noexcept
{
    LiveFolders& live = liveFolders();
    const std::lock_guard lock(live.guard);
    for (const std::string& path : live.paths) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

}  // namespace quarnel::gamedb
