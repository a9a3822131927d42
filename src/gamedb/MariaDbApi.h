// The functions of MariaDB Connector/C or of the embedded MariaDB server
// that the driver calls, bound from the library at run time. Only opaque
// handles and the option numbers both libraries share are used, so one set
// of declarations serves both.
#pragma once

#include <mysql.h>

#include <memory>
#include <string>
#include <string_view>

#include "SharedLibrary.h"

namespace quarnel::gamedb {

struct MariaDbApi {
    decltype(&::mysql_server_init) server_init;
    decltype(&::mysql_get_client_info) client_info;
    decltype(&::mysql_init) init;
    decltype(&::mysql_options) options;
    decltype(&::mysql_real_connect) real_connect;
    decltype(&::mysql_close) close;
    decltype(&::mysql_error) error;
    decltype(&::mysql_errno) errnum;
    decltype(&::mysql_real_query) real_query;
    decltype(&::mysql_use_result) use_result;
    decltype(&::mysql_num_fields) num_fields;
    decltype(&::mysql_fetch_field_direct) fetch_field_direct;
    decltype(&::mysql_fetch_row) fetch_row;
    decltype(&::mysql_fetch_lengths) fetch_lengths;
    decltype(&::mysql_free_result) free_result;
    // Only in the client library; the embedded engine has no socket, and
    // its connect does not wait on one.
    decltype(&::mysql_get_socket) get_socket;
    decltype(&::mysql_real_connect_start) real_connect_start;
    decltype(&::mysql_real_connect_cont) real_connect_cont;
    decltype(&::mysql_get_timeout_value_ms) timeout_value_ms;

    // Throws LibraryError when a function every build has is missing.
    explicit MariaDbApi(const SharedLibrary& library);

    // Whether a connect can be run step by step, waiting on its socket.
    bool canConnectStepwise() const
    {
        return get_socket && real_connect_start && real_connect_cont && timeout_value_ms;
    }
};

// The one owner of a handle from init(): it is closed with the same
// library's close() however the connect or the session that holds it ends.
struct MariaDbClose {
    const MariaDbApi* api;
    void operator()(MYSQL* mysql) const { api->close(mysql); }
};
using MariaDbHandle = std::unique_ptr<MYSQL, MariaDbClose>;

// The library's message of the last call on `mysql`, with its number:
// "Unknown database 'x' (MySQL error 1049)".
std::string serverMessage(const MariaDbApi& api, MYSQL* mysql);

// "the [group] group of the settings file '/home/…/Quarnel.conf'", for
// messages that send the user to a setting; `file` is where the settings
// came from, empty for the factory values.
std::string settingsGroup(const std::string& group, const std::string& file);

// Seconds on a clock that costs a few nanoseconds to read: good enough to
// tell a timeout from a lost connection.
long coarseSeconds();

}  // namespace quarnel::gamedb
