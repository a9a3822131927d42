#include "PrivateDirectory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Error.h"
#include "MessageText.h"

namespace quarnel::gamedb {

PrivateDirectory::PrivateDirectory()
{
    const char* base = std::getenv("TMPDIR");
    const std::string parent = base && *base ? base : "/tmp";
    std::string name = parent + "/quarnel-XXXXXX";
    if (!mkdtemp(name.data()))
        throw LibraryError("Cannot create a private folder for temporary files in " +
                           gamedb::quoted(parent) + ": " + std::strerror(errno) +
                           ". Set TMPDIR to a folder you can write to.");
    path_ = std::move(name);
}

PrivateDirectory::~PrivateDirectory()
{
    // Left behind if it cannot go: it holds only temporary files.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace quarnel::gamedb
