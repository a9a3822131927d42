#include "HostName.h"

#include "Error.h"
#include "MessageText.h"

namespace quarnel::gamedb {

namespace {

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Dot-separated labels of letters, digits, '-' and '_', none empty and none
// starting with '-'. IPv4 addresses have this form too.
bool isHostName(std::string_view text)
{
    if (text.empty() || text.size() > 253)
        return false;
    std::size_t labelLength = 0;
    for (const char c : text) {
        if (c == '.') {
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
    if (text.size() < 4 || text.front() != '[' || text.back() != ']')
        return false;
    int colons = 0;
    for (const char c : text.substr(1, text.size() - 2)) {
        if (c == ':')
            ++colons;
        else if (!isHex(c) && c != '.')
            return false;
    }
    return colons >= 2;
}

bool isPort(std::string_view text)
{
    if (text.empty() || text.size() > 5 || text[0] == '0')
        return false;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= 65535;
}

}  // namespace

bool protocolTakesPort(std::string_view protocol)
{
    return protocol.starts_with("firebird") || protocol.starts_with("interbase");
}

void checkHostName(std::string_view host, bool allowPort)
{
    if (host.empty())
        return;
    std::string_view name = host;
    bool valid = true;
    if (const auto slash = host.rfind('/'); allowPort && slash != std::string_view::npos) {
        name = host.substr(0, slash);
        valid = isPort(host.substr(slash + 1));
    }
    valid = valid && (isHostName(name) || isBracketedIpv6(name));
    if (!valid)
        throw UsageError("The database machine " + quoted(host) +
                         " is not a host name, an IPv4 address or an IPv6 address in "
                         "brackets" +
                         (allowPort ? std::string(", optionally followed by /port") : "") +
                         ": correct the Database machine field (for example localhost, "
                         "db.arena.lan, 192.168.1.20 or [::1]" +
                         (allowPort ? std::string(", or localhost/3050") : "") + ").");
}

std::string withoutBrackets(std::string_view host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return std::string(host);
}

}  // namespace quarnel::gamedb
