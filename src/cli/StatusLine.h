// One self-updating status line at the foot of a terminal, such as "Pack 23
// of 60" on standard error: each new text overwrites the last one in place
// (carriage return, no escape sequences), and it is erased before anything
// else is written to the terminal, so it never mixes with lines of text.
// On a stream that is not a terminal it writes nothing at all.
//
// Thread-safe: a signal-watching thread may print while the run updates it.
//
// Not the report: its lines go to standard output through WholeLines.
#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

namespace quarnel {

class StatusLine {
public:
    // `terminal`: whether `stream` is a terminal (isatty of its descriptor).
    StatusLine(std::FILE* stream, bool terminal) : stream_(stream), terminal_(terminal) {}
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // Shows `text` in place of the current status.
    void show(std::string_view text);
    // Removes the status, leaving the cursor at the start of an empty line.
    void erase();
    // Erases the status, then writes `line` and a line break: the way every
    // other message reaches the stream. Written also when not a terminal.
    void print(std::string_view line);

private:
    void eraseLocked();

    std::FILE* stream_;
    bool terminal_;
    std::mutex guard_;
    // Characters of the status now on the screen.
    std::size_t shown_ = 0;
};

}  // namespace quarnel
