// The CSV document of a run's findings (RFC 4180): a header line, then one
// row per sensor, packs in the run's order. Every line ends in CRLF: the
// line given to the sink ends in CR, and the sink adds the LF.
#pragma once

#include <string>

#include "Findings.h"
#include "scan/RunView.h"

namespace quarnel {

// The header line, made in `line`.
void appendCsvHeader(std::string& line, LineSink& out);

// The rows of the sensors of `pack`, each made in `line`.
void appendCsvRows(const Findings& findings, const PackFindings& pack, std::string& line,
                   LineSink& out);

}  // namespace quarnel
