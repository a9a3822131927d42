// How the JSON and CSV documents write one value: text made valid UTF-8
// (U+FFFD for each byte that starts no well-formed sequence) and escaped or
// quoted as the format needs, dates as "YYYY-MM-DDTHH:MM:SS" as stored, and
// numbers that read back as the same double.
#pragma once

#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace quarnel {

// `text` appended with every byte sequence that is not UTF-8 as U+FFFD.
void appendValidUtf8(std::string& out, std::string_view text);

// "2026-10-01T14:40:05", for both formats.
void appendDocumentDate(std::string& out, const DateTime& value);

// A JSON string (RFC 8259): quotes, backslash and every C0 control and DEL
// escaped.
void appendJsonString(std::string& out, std::string_view text);
// The shortest number that reads back as the same double.
void appendDocumentNumber(std::string& out, double value);

// A CSV field (RFC 4180), quoted when it holds a comma, a quote or a line
// break; nothing else is escaped.
void appendCsvField(std::string& out, std::string_view text);

}  // namespace quarnel
