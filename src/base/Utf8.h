// Strict UTF-8 decoding of one character at a time, for the code that must
// tell characters from stray bytes when it makes outside text safe to show
// or valid in a document.
#pragma once

#include <string_view>

namespace quarnel {

// U+FFFD, what stands for a byte or character that may not be shown.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The character that starts at text[at], as its code point and its length
// in bytes. A byte that does not start a well-formed sequence (a stray
// continuation byte, an overlong form, a surrogate, a cut sequence, a value
// past U+10FFFF) is a character of one byte with `valid` false.
struct Utf8Char {
    char32_t codePoint;
    std::size_t length;
    bool valid;
};

// REQUIRES: at < text.size().
constexpr Utf8Char decodeUtf8(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {lead, 1, false};
    }
    if (text.size() - at < length)
        return {lead, 1, false};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {lead, 1, false};
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {lead, 1, false};
    return {codePoint, length, true};
}

}  // namespace quarnel
