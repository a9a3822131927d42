/*
 * Decides whether a text may be used as the database host and words the refusal when it may not.
 * isHost is the one test behind both checkHostName, which throws, and hostNameRefusal, which
 * returns the reason, so the two cannot disagree. checkHost first derives the rule from the
 * protocol table. splitHost does no checking of its own and relies on a host that has already
 * passed.
 */
#include "HostName.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "Errors.h"
#include "Protocols.h"
#include "base/MessageText.h"

namespace quarnel::gamedb {

namespace {

// Compares ASCII ranges, so the locale has no say and a negative char is simply refused, where
// std::isalnum would be undefined for it.
bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Dot-separated labels of letters, digits, '-' and '_', none empty and none
// starting with '-'. IPv4 addresses have this form too.
bool isHostName(std::string_view text)
{
    // 253 characters for the name and 63 for a label, tested below, are the limits of DNS.
    if (text.empty() || text.size() > 253)
        return false;
    std::size_t labelLength = 0;
    for (const char c : text) {
        if (c == '.') {
            // A dot with no label before it refuses ".lan" and "db..lan".
            if (labelLength == 0)
                return false;
            labelLength = 0;
        } else if (isAlnum(c) || c == '_' || (c == '-' && labelLength > 0)) {
            if (++labelLength > 63)
                return false;
        } else
            return false;
    }
    return labelLength > 0 || text.size() > 1;  // one trailing dot is a root name
}

bool isBracketedIpv6(std::string_view text)
{
    if (text.size() < 3 || text.front() != '[' || text.back() != ']')
        return false;
    const std::string address(text.substr(1, text.size() - 2));
    // inet_pton stops at the first NUL, so without this test an address followed by a NUL and
    // other text would pass on its first part alone.
    if (address.find('\0') != std::string::npos)
        return false;
    in6_addr parsed;
    return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

// 1 to 65535 in plain decimal digits, no sign and no leading zero.
bool isPort(std::string_view text)
{
    // Refusing a leading zero also refuses port 0, which HostAndPort uses for "none given".
    if (text.empty() || text[0] < '1' || text[0] > '9')
        return false;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached, or "3307x" would pass as 3307. A number too large for unsigned
    // comes back as an error.
    return error == std::errc() && end == text.data() + text.size() && value <= 65535;
}

// The host as a resolver takes it: an IPv6 address without its brackets.
std::string withoutBrackets(std::string_view host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return std::string(host);
}

// Whether `rule` takes `host` (see HostRule).
bool isHost(std::string_view host, HostRule rule)
{
    // An empty host means the local server and passes under each rule.
    if (host.empty())
        return true;
    // Paths are settled before the search for a slash below, which would take the last part of a
    // path for a port.
    if (isSocketPath(host))
        return rule == HostRule::portOrSocket && isUsableSocketPath(host);
    std::string_view name = host;
    bool valid = true;
    // Split at the last slash: "[::1]/3307" gives the name "[::1]" and the port "3307". With
    // nameOnly the slash stays in the name, where isHostName refuses it; the same happens to the
    // first slash of "a/b/3307".
    if (const auto slash = host.rfind('/');
        rule != HostRule::nameOnly && slash != std::string_view::npos) {
        name = host.substr(0, slash);
        valid = isPort(host.substr(slash + 1));
    }
    return valid && (isHostName(name) || isBracketedIpv6(name));
}

// The refusal, after `opening`: "The" to begin a message, "the" to go on one.
std::string refusal(std::string_view opening, std::string_view host, HostRule rule,
                    std::string_view field)
{
    const std::string head =
        std::string(opening) + " database machine " + quarnel::quoted(host) + " is ";
    const std::string correct = ": correct " + std::string(field);
    const bool port = rule != HostRule::nameOnly;
    const bool socket = rule == HostRule::portOrSocket;
    // Called only after isHost said no, so a path that is not too long can only have failed on a
    // control character.
    if (socket && isSocketPath(host))
        return head +
               (host.size() > maxSocketPathBytes
                    ? "a socket path longer than " + std::to_string(maxSocketPathBytes) +
                          " bytes, the most a unix socket's address holds" + correct +
                          " (a shorter path, such as a link to the socket)."
                    : "a socket path with a control character" + correct + ".");
    return head + "not a host name, an IPv4 address or an IPv6 address in brackets" +
           (port ? ", optionally followed by /port" : "") +
           (socket ? ", or the path of the server's socket" : "") + correct +
           " (for example localhost, db.arena.lan, 192.168.1.20 or [::1]" +
           (port ? ", or 192.168.1.20/3307" : "") +
           (socket ? ", or /run/mysqld/mysqld.sock" : "") + ").";
}

}  // namespace

HostRule hostRuleOf(std::string_view protocol)
{
    // A protocol that is not in the table gets the strictest rule.
    const Protocol* entry = findProtocol(protocol);
    if (!entry)
        return HostRule::nameOnly;
    return entry->library == ClientLibrary::mariaDb ? HostRule::portOrSocket : HostRule::port;
}

void checkHostName(std::string_view host, HostRule rule, std::string_view field)
{
    if (!isHost(host, rule))
        throw UsageError(refusal("The", host, rule, field));
}

std::optional<std::string> hostNameRefusal(std::string_view host, HostRule rule,
                                           std::string_view field)
{
    if (isHost(host, rule))
        return std::nullopt;
    return refusal("the", host, rule, field);
}

void checkHost(std::string_view host, std::string_view protocol, std::string_view field)
{
    const Protocol* entry = findProtocol(protocol);
    if (entry && entry->embedded())
        return;
    checkHostName(host, hostRuleOf(protocol), field);
}

bool isUsableSocketPath(std::string_view path)
{
    // The cast matters where char is signed: the bytes of UTF-8 letters would be negative there,
    // and so be taken for control characters below 0x20.
    return path.starts_with('/') && path.size() <= maxSocketPathBytes &&
           std::none_of(path.begin(), path.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
           });
}

HostAndPort splitHost(std::string_view host)
{
    HostAndPort parts;
    // "[::1]/3307" becomes the name "::1" and port 3307. The result of from_chars goes unchecked
    // because isPort has already accepted these digits; without a slash the port stays 0.
    if (const auto slash = host.rfind('/'); slash != std::string_view::npos) {
        const std::string_view port = host.substr(slash + 1);
        std::from_chars(port.data(), port.data() + port.size(), parts.port);
        host = host.substr(0, slash);
    }
    parts.name = withoutBrackets(host);
    return parts;
}

}  // namespace quarnel::gamedb
