// A session on one MariaDB connection, from the client library or the
// embedded engine alike, and the cursor that streams its result.
#pragma once

#include <memory>

#include "Driver.h"
#include "MariaDbApi.h"

namespace quarnel::gamedb {

// The server gives up writing a result after net_write_timeout seconds of a
// client that does not read, as when the report's reader is a paused pager.
// The session sets it to this, and blames a connection lost after such a
// pause on the pause.
constexpr int writeWaitSeconds = 86400;

// Takes over `mysql`, a connected handle, which goes when the session ends.
// `readTimeout` seconds: the bound of each answer the library was given,
// for telling a timeout from a lost connection in messages, which name the
// settings group that sets it (`networkGroup`, see ValueSources).
std::unique_ptr<Session> makeMariaDbSession(const MariaDbApi& api, MariaDbHandle mysql,
                                            int readTimeout, std::string networkGroup);

}  // namespace quarnel::gamedb
