// A folder of the process's own under $TMPDIR (or /tmp), readable only by
// its user, for files that must not land anywhere else: the embedded
// engine's temporary files, which would otherwise go into the data directory
// it only reads. The folder and everything in it go when the object does.
#pragma once

#include <string>

namespace quarnel::gamedb {

class PrivateDirectory {
public:
    // Throws LibraryError when the folder cannot be created.
    PrivateDirectory();
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace quarnel::gamedb
