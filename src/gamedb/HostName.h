// The "Database machine" text checked before any client library sees it:
// the libraries read more than a host from it (MariaDB's option syntax,
// Firebird's host/port:path), so anything beyond a host could change which
// server is reached or what is run there. The path of a MariaDB server's
// socket is no host: it goes to the library as a socket, never as a host.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel::gamedb {

// What a host field may hold besides the empty text (the local server) and
// a host name, an IPv4 address or an IPv6 address in brackets.
enum class HostRule {
    // Nothing more: a name that is not in the protocol table.
    nameOnly,
    // A "/port" after the host: the Firebird and InterBase servers.
    port,
    // Also the absolute path of the server's unix socket: the MariaDB and
    // MySQL servers, and [Report] Host before the protocol is known.
    portOrSocket,
};

// The rule of `protocol`: see HostRule; an embedded engine never uses the
// host, which checkHost then does not look at.
HostRule hostRuleOf(std::string_view protocol);

// Throws UsageError that sends the user to `field`, where the host was
// given, unless `rule` takes `host`.
void checkHostName(std::string_view host, HostRule rule, std::string_view field);

// Why checkHostName refuses `host`, worded to follow a place named first
// ("the database machine 'x' is not a host name, ...: correct FIELD
// (...)."); nothing when it takes it.
std::optional<std::string> hostNameRefusal(std::string_view host, HostRule rule,
                                           std::string_view field);

// checkHostName with the rule of `protocol`; an embedded engine takes any
// text.
void checkHost(std::string_view host, std::string_view protocol, std::string_view field);

// Whether a host that passed checkHost names a unix socket (it starts with
// '/'), which only the MariaDB and MySQL protocols take.
inline bool isSocketPath(std::string_view host)
{
    return host.starts_with('/');
}

// The longest socket path the system can reach: a unix socket's address
// holds it and a NUL in 108 bytes.
inline constexpr std::size_t maxSocketPathBytes = 107;

// An absolute path of at most maxSocketPathBytes without control
// characters: a socket path that can be handed to the client library as it
// is.
bool isUsableSocketPath(std::string_view path);

// A host that passed checkHostName, taken apart for a resolver: the name
// without an IPv6 address's brackets, and the port, 0 when none is given.
// REQUIRES: not isSocketPath(host).
struct HostAndPort {
    std::string name;
    unsigned port = 0;
};
HostAndPort splitHost(std::string_view host);

}  // namespace quarnel::gamedb
