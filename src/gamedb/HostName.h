// The "Database machine" text checked before any client library sees it:
// the libraries read more than a host from it (MariaDB's option syntax,
// Firebird's host/port:path), so anything beyond a host could change which
// server is reached or what is run there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarnel::gamedb {

// Accepts the empty text (the local server), a host name, an IPv4 address or
// an IPv6 address in brackets; with `allowPort` also any of these but the
// empty text followed by "/port" (1 to 65535). Throws UsageError that sends
// the user to `field`, where the host was given, otherwise.
void checkHostName(std::string_view host, bool allowPort, std::string_view field);

// Why checkHostName refuses `host`, worded to follow a place named first
// ("the database machine 'x' is not a host name, ...: correct FIELD
// (...)."); nothing when it takes it.
std::optional<std::string> hostNameRefusal(std::string_view host, bool allowPort,
                                           std::string_view field);

// The rule of `protocol`: a server protocol takes a host with or without
// "/port"; an embedded engine never uses the host, so any text goes; a name
// that is not in the protocol table gets the strictest rule (no port).
void checkHost(std::string_view host, std::string_view protocol, std::string_view field);

// A host that passed checkHostName, taken apart for a resolver: the name
// without an IPv6 address's brackets, and the port, 0 when none is given.
struct HostAndPort {
    std::string name;
    unsigned port = 0;
};
HostAndPort splitHost(std::string_view host);

}  // namespace quarnel::gamedb
