// What a connect or a query says when the server did not answer within its
// bound: the same words whichever client library waited, so that a user of
// either family learns which setting sets the wait.
#pragma once

#include <string>

namespace quarnel::gamedb {

// "the database server did not answer within 10 s. Check --host, that the
// server is running and that the network reaches it; ConnectTimeout in the
// [Network] settings sets how long to wait." `hostField` and `networkGroup`
// as ValueSources names them.
std::string connectWaitText(long seconds, const std::string& hostField,
                            const std::string& networkGroup);

// "the database server did not answer for 300 s. Check that it is running
// and not overloaded and that the network reaches it; ReadTimeout in the
// [Network] settings sets how long to wait."
std::string readWaitText(long seconds, const std::string& networkGroup);

}  // namespace quarnel::gamedb
