/*
 * Appends single values to a string in the form the JSON and CSV documents need. Both text writers
 * make the text valid UTF-8 first; they can then escape byte by byte, since no ASCII byte occurs
 * inside a longer sequence.
 */
#include "DocumentText.h"

#include <charconv>
#include <cstdio>

#include "base/Utf8.h"

namespace quarnel {

void appendValidUtf8(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decodeUtf8(text, i);
        if (c.valid)
            out.append(text, i, c.length);
        else
            out += replacementCharacter;
        // Needs a length of at least 1 for invalid bytes too, or the loop would not end.
        i += c.length;
    }
}

void appendDocumentDate(std::string& out, const DateTime& value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", value.year,
                                     value.month, value.day, value.hour, value.minute, value.second);
    out.append(text, static_cast<std::size_t>(length));
}

void appendJsonString(std::string& out, std::string_view text)
{
    std::string valid;
    appendValidUtf8(valid, text);
    out += '"';
    for (const char c : valid) {
        // Where char is signed, bytes from 0x80 up would otherwise be negative and pass for
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendDocumentNumber(std::string& out, double value)
{
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void appendCsvField(std::string& out, std::string_view text)
{
    std::string valid;
    appendValidUtf8(valid, text);
    if (valid.find_first_of(",\"\r\n") == std::string::npos) {
        out += valid;
        return;
    }
    out += '"';
    for (const char c : valid) {
        // Quotes are doubled: a"b is written as "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace quarnel
