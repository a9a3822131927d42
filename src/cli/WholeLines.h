// Report lines onto a file descriptor in blocks of whole lines, so that a
// signal that ends the program never leaves half a line on standard output.
//
// Not the status line on standard error (StatusLine), and not a buffer of
// the whole report: it holds one block at the most.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "scan/RunView.h"

namespace quarnel {

// A descriptor left non-blocking is waited for, as a blocking one would be.
class WholeLines final : public LineSink {
public:
    // `eachLine`: write every line at once (a terminal), not in blocks.
    // `guard`, if not nullptr, is held while a block is written.
    WholeLines(int fd, bool eachLine, std::mutex* guard = nullptr);
    WholeLines(const WholeLines&) = delete;
    WholeLines& operator=(const WholeLines&) = delete;

    // Adds `line` and a line break. Throws Error ("cannot write the
    // report: <reason>") when a write fails, and on every call after that.
    // A regular file (a full disk, a file-size limit) is then cut back to
    // the last whole line written, so it too ends with whole lines.
    void append(std::string_view line);
    void appendLine(std::string_view line) override { append(line); }
    // Writes what is buffered; throws as append() does.
    void flush();
    bool failed() const { return !error_.empty(); }

private:
    void fail(int error, std::size_t written);

    int fd_;
    bool eachLine_;
    std::mutex* guard_;
    std::string buffer_;
    std::string error_;
};

}  // namespace quarnel
