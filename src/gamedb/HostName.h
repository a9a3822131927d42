// The "Database machine" text checked before any client library sees it:
// the libraries read more than a host from it (MariaDB's option syntax,
// Firebird's host/port:path), so anything beyond a host could change which
// server is reached or what is run there.
#pragma once

#include <string>
#include <string_view>

namespace quarnel::gamedb {

// Accepts the empty text (the local server), a host name, an IPv4 address or
// an IPv6 address in brackets; with `allowPort` also any of these but the
// empty text followed by "/port" (1 to 65535), the form Firebird's users
// know. Throws UsageError naming the field otherwise.
void checkHostName(std::string_view host, bool allowPort);

// Whether the protocol table lets the host end in "/port"; false for a
// name that is not in it.
bool protocolTakesPort(std::string_view protocol);

// The host as a resolver takes it: an IPv6 address without its brackets.
std::string withoutBrackets(std::string_view host);

}  // namespace quarnel::gamedb
