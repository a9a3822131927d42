// Finding the socket through which the Firebird client library reaches a
// server, so that a wait on it can be cut short by shutting it down. The
// library does not hand its socket out; it is found among the process's
// own: a TCP socket, made since the attach began, connected (or still
// connecting) to one of the server's addresses and its port. What is found
// is a duplicate of our own, so its number can never be given to another
// file while we may still shut it down.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "base/UniqueFd.h"

namespace quarnel::gamedb {

// The addresses and port that a host text of the Firebird protocols
// ("host", "host/port", "[v6]/port"; empty for the local server) reaches,
// taken apart by splitHost (HostName.h) as every driver does.
struct ServerEndpoints {
    std::vector<sockaddr_storage> addresses;
};
// Resolves the host; an empty list when it cannot be resolved (the library
// then fails its attach before any socket is made).
ServerEndpoints resolveServer(const std::string& host);

// The inodes of the process's sockets. Returns false (and errno) when
// /proc cannot be read.
bool socketInodes(std::set<ino_t>& inodes);

// Adds to `held` a duplicate (close-on-exec) of each TCP socket of the
// process, not in `before` nor already held, that leads to `server`.
// Returns 0, or the errno of a step that failed (no socket can be held
// then: too many open files, /proc unreadable).
int holdServerSockets(const ServerEndpoints& server, const std::set<ino_t>& before,
                      std::vector<UniqueFd>& held);

}  // namespace quarnel::gamedb
