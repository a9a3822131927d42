/*
 * Words the two timeout messages, one for connecting and one for waiting on an answer, and ends
 * both with the same hint about the setting that sets the wait.
 */
#include "WaitText.h"

namespace quarnel::gamedb {

namespace {

// Brings its own "; " and full stop, so callers must end on a bare word: "reaches it" becomes
// "reaches it; ReadTimeout in the [Network] settings sets how long to wait."
std::string setsTheWait(const char* key, const std::string& networkGroup)
{
    return std::string("; ") + key + " in the [" + networkGroup +
           "] settings sets how long to wait.";
}

}  // namespace

std::string connectWaitText(long seconds, const std::string& hostField,
                            const std::string& networkGroup)
{
    return "the database server did not answer within " + std::to_string(seconds) +
           " s. Check " + hostField + ", that the server is running and that the network "
           "reaches it" + setsTheWait("ConnectTimeout", networkGroup);
}

std::string readWaitText(long seconds, const std::string& networkGroup)
{
    return "the database server did not answer for " + std::to_string(seconds) +
           " s. Check that it is running and not overloaded and that the network reaches it" +
           setsTheWait("ReadTimeout", networkGroup);
}

}  // namespace quarnel::gamedb
