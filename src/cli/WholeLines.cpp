#include "WholeLines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Error.h"

namespace quarnel {

namespace {

// Big enough that a large report costs few writes.
constexpr std::size_t blockSize = 64 * 1024;

}  // namespace

WholeLines::WholeLines(int fd, bool eachLine, std::mutex* guard)
    : fd_(fd), eachLine_(eachLine), guard_(guard)
{
    buffer_.reserve(blockSize);
}

void WholeLines::append(std::string_view line)
{
    if (!error_.empty())
        throw Error(error_);
    if (!buffer_.empty() && buffer_.size() + line.size() + 1 > blockSize)
        flush();
    buffer_ += line;
    buffer_ += '\n';
    if (eachLine_)
        flush();
}

void WholeLines::flush()
{
    if (!error_.empty())
        throw Error(error_);
    if (buffer_.empty())
        return;
    std::unique_lock<std::mutex> lock;
    if (guard_)
        lock = std::unique_lock(*guard_);
    std::size_t written = 0;
    while (written < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
        if (n >= 0) {
            written += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Standard output left non-blocking by whoever opened it.
            pollfd ready{fd_, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else if (errno != EINTR) {
            fail(errno);
        }
    }
    buffer_.clear();
}

void WholeLines::fail(int error)
{
    buffer_.clear();
    error_ = std::string("cannot write the report: ") + std::strerror(error);
    throw Error(error_);
}

}  // namespace quarnel
