/*
 * Answers questions about a failed Firebird call by walking its status vector with findArgument.
 * Each predicate looks for an error code, for text or for an operating system error number, and
 * the walk stops at the first match. libraryText alone calls the client library, to turn the same
 * vector into a message. Nothing is kept between calls.
 */
#include "FirebirdStatus.h"

#include <cerrno>
#include <cstring>

namespace quarnel::gamedb {

namespace {

// The kinds whose value is a pointer to text. hasText tests this before its cast, since a plain
// number used as a pointer would crash strstr.
bool isText(ISC_STATUS kind)
{
    return kind == isc_arg_string || kind == isc_arg_cstring || kind == isc_arg_interpreted ||
           kind == isc_arg_sql_state;
}

}  // namespace

bool hasCode(const ISC_STATUS* status, ISC_STATUS code)
{
    return findArgument(status, [code](ISC_STATUS kind, ISC_STATUS value) {
        return kind == isc_arg_gds && value == code;
    });
}

long numberAfter(const ISC_STATUS* status, ISC_STATUS code, int which)
{
    bool seen = false;
    long found = -1;
    // Once the code is seen, the numbers of later codes count too: with code A, number 5, code B,
    // number 7, asking for A and 1 gives 7. Numbers before the code leave `which` untouched,
    // because the && stops before its decrement.
    findArgument(status, [&](ISC_STATUS kind, ISC_STATUS value) {
        if (kind == isc_arg_gds)
            seen = seen || value == code;
        else if (kind == isc_arg_number && seen && which-- == 0) {
            found = static_cast<long>(value);
            return true;
        }
        return false;
    });
    return found;
}

bool hasText(const ISC_STATUS* status, const char* part)
{
    return findArgument(status, [part](ISC_STATUS kind, ISC_STATUS value) {
        return isText(kind) && std::strstr(reinterpret_cast<const char*>(value), part);
    });
}

bool isMissingFile(const ISC_STATUS* status)
{
    if (!hasCode(status, isc_io_error))
        return false;
    return findArgument(status, [](ISC_STATUS kind, ISC_STATUS value) {
        return (kind == isc_arg_unix && value == ENOENT) ||
               (kind == isc_arg_win32 && (value == 2 || value == 3)) ||  // file or path not found
               (kind == isc_arg_interpreted &&
                std::strcmp(reinterpret_cast<const char*>(value), "No such file or directory") == 0);
    });
}

bool isReadOnlyFile(const ISC_STATUS* status)
{
    return hasCode(status, isc_no_priv) && hasText(status, "read-write");
}

bool isNetworkFailure(const ISC_STATUS* status)
{
    for (const ISC_STATUS code : {isc_network_error, isc_net_read_err, isc_net_write_err,
                                  isc_conn_lost, isc_lost_db_connection, isc_shutdown,
                                  isc_att_shutdown})
        if (hasCode(status, code))
            return true;
    return false;
}

std::string libraryText(const FirebirdApi& api, const ISC_STATUS* status)
{
    // interpret moves the cursor on by one message per call, so it works on a copy: sqlcode below
    // needs the start of the vector.
    std::string text;
    const ISC_STATUS* cursor = status;
    char line[1024];
    while (api.interpret(line, sizeof line, &cursor) > 0) {
        if (!text.empty())
            text += "; ";
        text += line;
    }
    if (text.empty())
        text = "unknown error";
    return text + " (SQL code " + std::to_string(api.sqlcode(status)) + ")";
}

}  // namespace quarnel::gamedb
