// Outside text (a value from the data, a host, a user name) made safe to put
// in an error message: quoted, control characters escaped, long text cut, so
// that a message is always one line that cannot drive a terminal.
#pragma once

#include <string>
#include <string_view>

namespace quarnel::gamedb {

// 'text' in single quotes; control characters and DEL as \n, \r, \t or \xNN,
// a backslash or quote doubled with a backslash; cut after `limit` bytes
// of the value with "..." after the closing quote.
std::string quoted(std::string_view text, std::size_t limit = 80);

}  // namespace quarnel::gamedb
