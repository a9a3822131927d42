// The documents written from a run's findings: JSON (RFC 8259), CSV
// (RFC 4180) and the digest that closes a text report. Text from the data
// or the command line is made valid UTF-8 on the way (U+FFFD for bytes that
// are not); dates are "YYYY-MM-DDTHH:MM:SS" as stored, except in the
// digest, which a person reads in the user's own formats.
#pragma once

#include <string>
#include <string_view>

#include "Findings.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

// What a run's output is: the report lines, or a document of the findings.
enum class OutputFormat { text, json, csv };

// The JSON or CSV document; empty for text, whose document is the report
// lines themselves.
std::string findingsDocument(OutputFormat format, const Findings& findings);

// The whole document, ending in a line break.
std::string findingsJson(const Findings& findings);

// A header row, then one row per pack and tested zone; CRLF line ends.
std::string findingsCsv(const Findings& findings);

// The dead sensors, worst first, and one line on the others; starts with
// an empty line.
void appendDigest(const Findings& findings, const UserLocale& locale, LineSink& out);

// `text` appended with every byte sequence that is not UTF-8 as U+FFFD.
void appendValidUtf8(std::string& out, std::string_view text);

}  // namespace quarnel
