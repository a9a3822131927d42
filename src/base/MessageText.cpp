#include "MessageText.h"

#include "Utf8.h"

namespace quarnel {

namespace {

constexpr char hex[] = "0123456789ABCDEF";

void appendHex(std::string& out, char32_t value, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xF];
}

}  // namespace

std::string quoted(std::string_view text, std::size_t limit)
{
    std::string out = "'";
    std::size_t at = 0;
    // Whole characters only: a cut never ends inside a UTF-8 sequence.
    for (Utf8Char c; at < text.size() && at + (c = decodeUtf8(text, at)).length <= limit;
         at += c.length) {
        const char32_t code = c.codePoint;
        if (!c.valid) {
            // A stray byte (Latin-1 text, a charset-NONE column): 0x9B
            // would be a terminal's CSI in an 8-bit locale.
            out += "\\x";
            appendHex(out, code, 2);
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code == '\\' || code == '\'') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code < 0x20 || code == 0x7F) {
            out += "\\x";
            appendHex(out, code, 2);
        } else if ((code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029) {
            // C1 controls, and the separators that break a line in a window.
            out += "\\u";
            appendHex(out, code, 4);
        } else {
            out.append(text, at, c.length);
        }
    }
    out += '\'';
    if (at < text.size())
        out += "...";
    return out;
}

}  // namespace quarnel
