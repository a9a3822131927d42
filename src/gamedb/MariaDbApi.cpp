/*
 * Binds the MariaDB functions that the driver calls from a library opened at run time, and holds
 * small helpers for its messages and timeouts. Connects and sessions call the library through the
 * resulting table of pointers.
 */
#include "MariaDbApi.h"

#include <ctime>

#include "base/MessageText.h"

namespace quarnel::gamedb {

MariaDbApi::MariaDbApi(const SharedLibrary& library)
{
    library.bind("mysql_server_init", server_init);
    library.bind("mysql_get_client_info", client_info);
    library.bind("mysql_init", init);
    library.bind("mysql_options", options);
    library.bind("mysql_real_connect", real_connect);
    library.bind("mysql_close", close);
    library.bind("mysql_error", error);
    library.bind("mysql_errno", errnum);
    library.bind("mysql_real_query", real_query);
    library.bind("mysql_use_result", use_result);
    library.bind("mysql_num_fields", num_fields);
    library.bind("mysql_fetch_field_direct", fetch_field_direct);
    library.bind("mysql_fetch_row", fetch_row);
    library.bind("mysql_fetch_lengths", fetch_lengths);
    library.bind("mysql_free_result", free_result);
    // These may be absent, so test canConnectStepwise before using them: it wants all four, and
    // with one missing the driver connects in a single blocking call.
    library.bindOptional("mysql_get_socket", get_socket);
    library.bindOptional("mysql_real_connect_start", real_connect_start);
    library.bindOptional("mysql_real_connect_cont", real_connect_cont);
    library.bindOptional("mysql_get_timeout_value_ms", timeout_value_ms);
}

// Call this before anything else uses the handle, as a later call replaces the stored error.
std::string serverMessage(const MariaDbApi& api, MYSQL* mysql)
{
    return std::string(api.error(mysql)) + " (MySQL error " + std::to_string(api.errnum(mysql)) +
           ")";
}

std::string settingsGroup(const std::string& group, const std::string& file)
{
    std::string text = "the [" + group + "] group of the settings file ";
    if (file.empty())
        return text + "(none was read: the factory values apply)";
    return text + quarnel::quoted(file, 240);
}

long coarseSeconds()
{
    // Setting the system's date does not move this clock. Only differences mean anything, and with
    // fractions dropped they can be off by a second: from 4.9 to 5.1 counts as 1.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec;
}

}  // namespace quarnel::gamedb
