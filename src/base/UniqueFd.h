// The one owner of a file descriptor: it closes the descriptor when it
// ends, whatever path the code takes out of the scope, so an error thrown
// between an open and its close never leaks one. Moving hands the
// descriptor on; copying is not allowed, as two owners would close it
// twice (the second time, perhaps, another file that took its number).
#pragma once

#include <unistd.h>

#include <utility>

namespace quarnel {

class UniqueFd {
public:
    UniqueFd() = default;
    // Takes over `fd`; a negative number (a failed open) owns nothing.
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    // The descriptor, or -1 when none is owned.
    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }

    // Closes the descriptor owned, if any, and takes over `fd`.
    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Gives the descriptor up without closing it, for an owner of another
    // kind (such as fdopen's FILE).
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

}  // namespace quarnel
