/*
 * Overwrites one line in place by carriage return and blanks; shown_ carries the width to cover
 * from each show() to the next call, under guard_.
 */
#include "StatusLine.h"

#include <algorithm>

namespace quarnel {

void StatusLine::show(std::string_view text)
{
    if (!terminal_)
        return;
    const std::lock_guard lock(guard_);
    std::fputc('\r', stream_);
    std::fwrite(text.data(), 1, text.size(), stream_);
    // Blanks over what a longer text before left; they count as shown.
    for (std::size_t i = text.size(); i < shown_; ++i)
        std::fputc(' ', stream_);
    // A 5-character text after a 13-character one gets 8 blanks, and shown_ stays 13.
    shown_ = std::max(shown_, text.size());
    std::fflush(stream_);
}

void StatusLine::erase()
{
    const std::lock_guard lock(guard_);
    eraseLocked();
}

void StatusLine::print(std::string_view line)
{
    const std::lock_guard lock(guard_);
    eraseLocked();
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

// The caller holds guard_, which is not recursive, so locking it again here would deadlock.
void StatusLine::eraseLocked()
{
    // Off a terminal shown_ stays 0, so print() adds no blanks or carriage returns there.
    if (shown_ == 0)
        return;
    std::fputc('\r', stream_);
    for (std::size_t i = 0; i < shown_; ++i)
        std::fputc(' ', stream_);
    std::fputc('\r', stream_);
    std::fflush(stream_);
    shown_ = 0;
}

}  // namespace quarnel
