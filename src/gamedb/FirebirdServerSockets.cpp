/*
 * Finds the process's TCP connections to a server by joining two views in /proc on the inode. The
 * tcp tables give each connection's remote end and inode; the fd folder gives the process's own
 * descriptors, whose inode fstat reports. The caller resolves the server and records the existing
 * socket inodes before attaching, then passes both to holdServerSockets(). That call can be
 * repeated with the same `held` list, and adds only sockets not yet in it.
 */
#include "FirebirdServerSockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "HostName.h"

namespace quarnel::gamedb {

namespace {

constexpr unsigned defaultPort = 3050;

// One row of /proc/net/tcp or tcp6: the remote end of a socket.
struct RemoteEnd {
    ino_t inode;
    bool v6;
    // A row of the v4 table fills only the first word.
    std::uint32_t address[4];  // as the kernel prints them: native words
    unsigned port;
};

// Returns false for a row that does not parse, which includes the table's heading: its third word
// does not start with a hex digit.
bool readRemoteEnd(const char* line, bool v6, RemoteEnd& end)
{
    char address[33];
    unsigned long inode;
    unsigned port;
    // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
    if (std::sscanf(line, "%*s %*s %32[0-9A-Fa-f]:%x %*s %*s %*s %*s %*s %*s %lu", address,
                    &port, &inode) != 3 ||
        std::strlen(address) != (v6 ? 32u : 8u))
        return false;
    end.inode = inode;
    end.v6 = v6;
    end.port = port;
    for (int word = 0; word < (v6 ? 4 : 1); ++word) {
        char part[9] = {};
        std::memcpy(part, address + 8 * word, 8);
        end.address[word] = static_cast<std::uint32_t>(std::strtoul(part, nullptr, 16));
    }
    return true;
}

bool leadsTo(const RemoteEnd& end, const ServerEndpoints& server)
{
    for (const sockaddr_storage& candidate : server.addresses) {
        if (candidate.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(candidate);
            if (ntohs(v4.sin_port) != end.port)
                continue;
            // A v4 address reached through a v6 socket: ::ffff:a.b.c.d.
            if (!end.v6 ? end.address[0] == v4.sin_addr.s_addr
                        : end.address[0] == 0 && end.address[1] == 0 &&
                              end.address[2] == htonl(0xffff) &&
                              end.address[3] == v4.sin_addr.s_addr)
                return true;
        } else if (candidate.ss_family == AF_INET6 && end.v6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(candidate);
            if (ntohs(v6.sin6_port) == end.port &&
                std::memcmp(end.address, &v6.sin6_addr, 16) == 0)
                return true;
        }
    }
    return false;
}

// The sockets of the process that lead to the server, by inode.
int serverSocketInodes(const ServerEndpoints& server, std::set<ino_t>& inodes)
{
    // The tables cover the whole network namespace, so inodes of other processes' sockets can get
    // in; the walk over our own descriptors leaves those out. Both tables are needed because a v6
    // socket can carry a v4 connection.
    for (const bool v6 : {false, true}) {
        std::FILE* table = std::fopen(v6 ? "/proc/self/net/tcp6" : "/proc/self/net/tcp", "re");
        if (!table) {
            if (errno == ENOENT)  // no IPv6 in this kernel
                continue;
            return errno;
        }
        char line[512];
        RemoteEnd end;
        while (std::fgets(line, sizeof line, table))
            if (readRemoteEnd(line, v6, end) && leadsTo(end, server))
                inodes.insert(end.inode);
        std::fclose(table);
    }
    return 0;
}

// Calls `visit` with each descriptor that is a socket, until one call returns nonzero; that value
// becomes the result.
template <typename Visit>
int forEachSocket(Visit visit)
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return errno;
    int error = 0;
    while (const dirent* entry = readdir(folder)) {
        char target[64];
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        // readlink adds no terminator, so the length is tested before the prefix is compared. The
        // entries "." and ".." are no links, give -1 and are skipped here.
        if (length <= 7 || std::strncmp(target, "socket:", 7) != 0)
            continue;
        if ((error = visit(std::atoi(entry->d_name))) != 0)
            break;
    }
    closedir(folder);
    return error;
}

}  // namespace

ServerEndpoints resolveServer(const std::string& host)
{
    const HostAndPort parts = splitHost(host);
    // An empty host with no port becomes localhost and 3050.
    const std::string name = parts.name.empty() ? "localhost" : parts.name;
    const std::string port = std::to_string(parts.port != 0 ? parts.port : defaultPort);
    addrinfo hints{};
    // Without a socket type, getaddrinfo would list the same address once per type. The family
    // stays open, so v4 and v6 addresses both come back.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    ServerEndpoints server;
    if (getaddrinfo(name.c_str(), port.c_str(), &hints, &found) != 0)
        return server;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        sockaddr_storage address{};
        std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
        server.addresses.push_back(address);
    }
    freeaddrinfo(found);
    return server;
}

bool socketInodes(std::set<ino_t>& inodes)
{
    const int error = forEachSocket([&inodes](int fd) {
        struct stat info;
        // A descriptor that another thread closed since it was listed fails here and is passed
        // over.
        if (fstat(fd, &info) == 0)
            inodes.insert(info.st_ino);
        return 0;
    });
    errno = error;
    return error == 0;
}

int holdServerSockets(const ServerEndpoints& server, const std::set<ino_t>& before,
                      std::vector<UniqueFd>& held)
{
    // `known` holds what must not be taken: sockets from before the attach and those already held.
    // A new socket that does not lead to the server yet is not added, so a later call can still
    // pick it up.
    std::set<ino_t> leading, known = before;
    for (const UniqueFd& fd : held) {
        struct stat info;
        if (fstat(fd.get(), &info) == 0)
            known.insert(info.st_ino);
    }
    if (const int error = serverSocketInodes(server, leading))
        return error;
    return forEachSocket([&](int fd) {
        // Our own copy first: the number may be closed and reused meanwhile,
        // the copy cannot.
        UniqueFd copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!copy.valid())
            return errno;
        // Every test looks at the copy, so the socket that passes is the very one that is held.
        struct stat info;
        int type = 0;
        socklen_t length = sizeof type;
        if (fstat(copy.get(), &info) == 0 && !known.contains(info.st_ino) &&
            leading.contains(info.st_ino) &&
            getsockopt(copy.get(), SOL_SOCKET, SO_TYPE, &type, &length) == 0 &&
            type == SOCK_STREAM) {
            // Another descriptor of the same socket, including the copy just made if the walk
            // comes across it, has this inode and is not held a second time.
            known.insert(info.st_ino);
            held.push_back(std::move(copy));
        }
        return 0;
    });
}

}  // namespace quarnel::gamedb
