// Integers as the reports write them: decimal, a leading minus sign, no
// grouping, right-aligned with blanks in a minimum width and never cut
// (printf's "%*d"), appended to a reused buffer without allocation.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace quarnel {

inline void appendInteger(std::string& out, std::int32_t value, int width = 0)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const int length = static_cast<int>(end - digits);
    if (length < width)
        out.append(static_cast<std::size_t>(width - length), ' ');
    out.append(digits, end);
}

}  // namespace quarnel
