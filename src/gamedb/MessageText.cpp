/*
 * Cuts overlong text back to a character boundary, then escapes it byte by byte between single
 * quotes.
 */
#include "MessageText.h"

namespace quarnel::gamedb {

std::string quoted(std::string_view text, std::size_t limit)
{
    const bool cut = text.size() > limit;
    if (cut) {
        text = text.substr(0, limit);
        // Never end inside a UTF-8 sequence.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.remove_suffix(1);
        // The lead byte goes too, even if its sequence ended exactly at the limit: with C3 A9 as
        // bytes 79 and 80, 78 bytes remain.
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
            text.remove_suffix(1);
    }
    std::string out = "'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\' || c == '\'') {
            out += '\\';
            // Bytes from 0x80 up pass unchanged, which keeps UTF-8 readable; 0x1B becomes \x1B.
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else
            out += c;
    }
    out += '\'';
    if (cut)
        out += "...";
    return out;
}

}  // namespace quarnel::gamedb
