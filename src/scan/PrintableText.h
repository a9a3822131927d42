// Text from the data made fit for a report line: every control character
// but the tab (C0, DEL, and C1 in UTF-8), the line and paragraph separators
// U+2028 and U+2029, and the noncharacters U+FDD0 to U+FDEF (which a text
// pane may take for its own block marks) shown as U+FFFD, so that one row
// is one line in a terminal and in the window's pane alike, and nothing in
// the data can drive the operator's terminal.
#pragma once

#include <string>
#include <string_view>

#include "base/Utf8.h"

namespace quarnel {

constexpr bool breaksReportLine(char32_t code)
{
    return (code < 0x20 && code != '\t') || (code >= 0x7F && code <= 0x9F) || code == 0x2028 ||
           code == 0x2029 || (code >= 0xFDD0 && code <= 0xFDEF);
}

inline void assignPrintable(std::string& out, std::string_view text)
{
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decodeUtf8(text, i);
        // A stray byte is taken as the Latin-1 character of its value: 0x9B
        // is CSI to an 8-bit terminal. (The window shows every stray byte
        // as U+FFFD.)
        if (breaksReportLine(c.codePoint))
            out += replacementCharacter;
        else
            out.append(text, i, c.length);
        i += c.length;
    }
}

}  // namespace quarnel
