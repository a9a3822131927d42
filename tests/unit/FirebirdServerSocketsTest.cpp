// The server that a Firebird host text reaches: its addresses and the port,
// Firebird's own when none is given. Numeric hosts only, so no name service
// is asked; the local server's name is the one exception.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "gamedb/FirebirdServerSockets.h"

namespace quarnel::gamedb {
namespace {

// "127.0.0.1 3050", "::1 3307": each address resolved, with its port.
std::vector<std::string> endpointsOf(const std::string& host)
{
    std::vector<std::string> endpoints;
    for (const sockaddr_storage& address : resolveServer(host).addresses) {
        char text[INET6_ADDRSTRLEN] = {};
        unsigned port = 0;
        if (address.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
            inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
            port = ntohs(v4.sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
            port = ntohs(v6.sin6_port);
        }
        endpoints.push_back(std::string(text) + " " + std::to_string(port));
    }
    return endpoints;
}

TEST(FirebirdServerSockets, ResolveTheHostAndPortAsTheHostTextGivesThem)
{
    const struct {
        std::string host;
        std::vector<std::string> endpoints;
    } cases[] = {
        {"127.0.0.1", {"127.0.0.1 3050"}},
        {"127.0.0.1/3051", {"127.0.0.1 3051"}},
        {"[::1]", {"::1 3050"}},
        {"[::1]/65535", {"::1 65535"}},
        {"192.0.2.7/1", {"192.0.2.7 1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(endpointsOf(c.host), c.endpoints) << c.host;
}

TEST(FirebirdServerSockets, TheEmptyHostIsTheLocalServerOnFirebirdsPort)
{
    const std::vector<std::string> local = endpointsOf("");
    ASSERT_FALSE(local.empty());
    for (const std::string& endpoint : local)
        EXPECT_TRUE(endpoint == "127.0.0.1 3050" || endpoint == "::1 3050") << endpoint;
}

}  // namespace
}  // namespace quarnel::gamedb
