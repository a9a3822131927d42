// A folder of the process's own under $TMPDIR (or /tmp), readable only by
// its user, for files that must not land anywhere else: the embedded
// engine's temporary files, which would otherwise go into the data directory
// it only reads. The folder and everything in it go when the object does,
// or at removeAllNow() when the program ends itself without destructors.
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

    // For a program about to end itself with _exit, which runs no
    // destructor: removes every such folder of the process that still
    // exists. Any thread; not for signal handlers.
    static void removeAllNow() noexcept;

private:
    std::string path_;
};

}  // namespace quarnel::gamedb
