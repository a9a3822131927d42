#include "WholeLines.h"

#include <poll.h>
#include <sys/stat.h>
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
            fail(errno, written);
        }
    }
    buffer_.clear();
}

// `written`: the bytes of the buffer that went out before the write failed.
void WholeLines::fail(int error, std::size_t written)
{
    const std::size_t lastBreak = std::string_view(buffer_).substr(0, written).rfind('\n');
    const std::size_t partLine = written - (lastBreak == std::string_view::npos ? 0 : lastBreak + 1);
    struct stat info;
    // A pipe or a terminal has passed the bytes on; a file can take them back.
    if (partLine > 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t cut = ::lseek(fd_, 0, SEEK_CUR) - static_cast<off_t>(partLine);
        // The offset goes back too: a standard error that shares the file
        // writes its message at the cut, not after a hole.
        if (cut >= 0 && ::ftruncate(fd_, cut) == 0)
            ::lseek(fd_, cut, SEEK_SET);
    }
    buffer_.clear();
    error_ = std::string("cannot write the report: ") + std::strerror(error);
    throw Error(error_);
}

}  // namespace quarnel
