/*
 * Replaces a file in one step by way of a temporary beside it. The constructor creates the
 * temporary, the caller writes through fd(), and commit() flushes and renames it. The destructor,
 * a failed step or another thread may call discard() instead; state_ decides which of them removes
 * the file.
 */
#include "AtomicOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/Error.h"
#include "base/MessageText.h"

namespace quarnel {

namespace {

[[noreturn]] void fail(const std::string& doing, const std::string& path, int error)
{
    throw Error("cannot " + doing + " " + quarnel::quoted(path, 240) + ": " +
                std::strerror(error));
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path))
{
    // mkostemp writes the name it picks over the X's, so it needs a writable buffer that ends in
    // NUL.
    std::vector<char> name(path_.begin(), path_.end());
    const std::string_view suffix = ".tmp-XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    fd_ = UniqueFd(mkostemp(name.data(), O_CLOEXEC));
    if (!fd_.valid())
        fail("write", path_, errno);
    temporary_ = name.data();
    // mkostemp makes it 0600: give it the mode any new file of ours gets.
    const mode_t mask = umask(0);
    // umask can only be read by setting it, so the old mask goes straight back. A mask of 022
    // gives 0644 below.
    umask(mask);
    if (fchmod(fd_.get(), 0666 & ~mask) != 0) {
        // Saved first, as unlink in discard() may change errno. The discard is explicit because no
        // destructor runs when a constructor throws.
        const int error = errno;
        discard();
        fail("write", path_, error);
    }
}

AtomicOutput::~AtomicOutput()
{
    discard();
}

void AtomicOutput::commit()
{
    if (state_ == State::committed)
        return;
    // Discarded by a signal that then did not end the program: the lines
    // went with the temporary.
    if (state_ == State::discarded)
        throw Error("cannot write " + quarnel::quoted(path_, 240) +
                    ": its temporary file was removed when a signal came");
    // close() is checked too, since it can report a late write error; release() keeps UniqueFd
    // from closing the number again.
    if (fsync(fd_.get()) != 0 || close(fd_.release()) != 0) {
        const int error = errno;
        discard();
        fail("write", path_, error);
    }
    if (rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        discard();
        fail("replace", path_, error);
    }
    state_ = State::committed;
    // The rename itself reaches the disk with the folder.
    const UniqueFd folder(open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        fsync(folder.get());
}

void AtomicOutput::discard() noexcept
{
    // Only the first call finds the state open and unlinks; after a commit this does nothing.
    State open = State::open;
    if (state_.compare_exchange_strong(open, State::discarded))
        unlink(temporary_.c_str());
}

}  // namespace quarnel
