// Outside text (a value from the data, a host, a user name) made safe to put
// in an error message: quoted, control characters escaped, long text cut, so
// that a message is always one line that cannot drive a terminal.
#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// 'text' in single quotes; control characters and DEL as \n, \r, \t or \xNN,
// C1 controls (U+0080 to U+009F) and the line and paragraph separators
// (U+2028, U+2029) as \uNNNN, a byte that is not part of well-formed UTF-8
// as \xNN, a backslash or quote doubled with a backslash; cut after at most
// `limit` bytes of the value, at a character's end, with "..." after the
// closing quote.
std::string quoted(std::string_view text, std::size_t limit = 80);

}  // namespace quarnel
