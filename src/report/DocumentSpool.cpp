/*
 * Keeps lines as one run of bytes, the first inFile_ of them in a temporary file and the rest in
 * memory_. Appending fills memory and spills it at 64 KiB; copy reads a range across both parts
 * and cuts it into lines again. A failed write only leaves bytes in memory, but a failed read
 * throws.
 */
#include "DocumentSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/Error.h"

namespace quarnel {

namespace {

// Big enough that the lines put aside cost few system calls.
constexpr std::size_t spoolBlock = 64 * 1024;

// An unnamed file under TMPDIR (or /tmp) that goes with its descriptor;
// -1 when none can be made.
int openTemporaryFile()
{
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = variable && *variable ? variable : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without O_TMPFILE: a named file, unlinked at once.
    std::string name = folder + "/quarnel-XXXXXX";
    // mkostemp replaces the X's in `name` itself, so the unlink removes the file really made.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

}  // namespace

DocumentSpool::DocumentSpool() : fd_(openTemporaryFile()) {}

void DocumentSpool::appendLine(std::string_view line)
{
    memory_ += line;
    memory_ += '\n';
    if (memory_.size() >= spoolBlock)
        spill();
}

void DocumentSpool::copy(std::uint64_t begin, std::uint64_t end, LineSink& out) const
{
    // The start of a line whose end has not been seen yet: a line may cross two blocks, or the
    // border between file and memory after a partial write.
    std::string carry;
    const auto feed = [&](std::string_view block) {
        for (;;) {
            const std::size_t newline = block.find('\n');
            if (newline == std::string_view::npos) {
                carry += block;
                return;
            }
            if (carry.empty()) {
                out.appendLine(block.substr(0, newline));
            } else {
                carry += block.substr(0, newline);
                out.appendLine(carry);
                carry.clear();
            }
            block.remove_prefix(newline + 1);
        }
    };
    std::string block;
    // With 100000 bytes in the file, copying 0 to 120000 reads 65536 and then 34464 bytes here,
    // and takes the last 20000 from memory. Short reads just advance `at` by less.
    for (std::uint64_t at = begin; at < std::min(end, inFile_);) {
        block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(spoolBlock, std::min(end, inFile_) - at)));
        const ssize_t n = ::pread(fd_.get(), block.data(), block.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Error(std::string("cannot read back the findings' temporary file: ") +
                        (n < 0 ? std::strerror(errno) : "it ended early"));
        feed(std::string_view(block.data(), static_cast<std::size_t>(n)));
        at += static_cast<std::uint64_t>(n);
    }
    if (end > inFile_) {
        const std::uint64_t from = std::max(begin, inFile_);
        feed(std::string_view(memory_).substr(static_cast<std::size_t>(from - inFile_),
                                              static_cast<std::size_t>(end - from)));
    }
}

void DocumentSpool::spill()
{
    std::size_t written = 0;
    while (fd_.valid() && writable_ && written < memory_.size()) {
        const ssize_t n = ::pwrite(fd_.get(), memory_.data() + written, memory_.size() - written,
                                   static_cast<off_t>(inFile_ + written));
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            writable_ = false;
    }
    // Bytes written before a failure count too, so that memory_ still begins exactly where the
    // file part ends.
    inFile_ += written;
    memory_.erase(0, written);
}

}  // namespace quarnel
