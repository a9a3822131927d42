// Reading the status vectors in which the Firebird client library reports
// a failed call: a list of (kind, value) arguments ended by isc_arg_end,
// where a counted string (isc_arg_cstring) takes an extra place for its
// length. These functions only read the vector; the library's own text for
// it comes from libraryText().
#pragma once

#include <ibase.h>

#include <string>

#include "FirebirdLibrary.h"

namespace quarnel::gamedb {

// Calls visit(kind, value) for each argument until it returns true;
// returns whether one did. For a counted string visit sees the text.
template <typename Visit>
bool findArgument(const ISC_STATUS* status, Visit visit)
{
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_cstring)
            ++p;
        if (visit(kind, *p++))
            return true;
    }
    return false;
}

// Whether the vector holds the error code `code` (an isc_arg_gds argument).
bool hasCode(const ISC_STATUS* status, ISC_STATUS code);

// The number argument `which` (0 for the first) after the code `code`, or -1.
long numberAfter(const ISC_STATUS* status, ISC_STATUS code, int which);

// An open that failed because the file is not there. A remote server sends
// its system's error as text.
bool isMissingFile(const ISC_STATUS* status);

// An open that failed because the file may only be read.
bool isReadOnlyFile(const ISC_STATUS* status);

// The connection to a server was lost or could not be made.
bool isNetworkFailure(const ISC_STATUS* status);

// Whether any text argument of the vector contains `part`.
bool hasText(const ISC_STATUS* status, const char* part);

// Every line of the library's text for the vector, joined with "; ", and
// the SQL code: "Table unknown; W5HITS (SQL code -204)".
std::string libraryText(const FirebirdApi& api, const ISC_STATUS* status);

}  // namespace quarnel::gamedb
