// Text from the data made fit for a report line: every control character
// but the tab (C0, DEL, and C1 in UTF-8) shown as U+FFFD, so that one row
// is one line and nothing in the data can drive the operator's terminal.
#pragma once

#include <string>
#include <string_view>

namespace quarnel {

inline void assignPrintable(std::string& out, std::string_view text)
{
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            out += replacement;
        else if (byte == 0xC2 && i + 1 < text.size() &&
                 static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                 static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            out += replacement;
            ++i;
        } else
            out += text[i];
    }
}

}  // namespace quarnel
