// The JSON document of a run's findings, part by part, in whole lines: the
// run's facts, each pack's head (its counts and no-hit games: final once
// the pack has ended, so it may wait in a spool), each pack's sensors (final
// once the scans have ended), and the run's end. Where the next part decides
// how a line ends (a comma or none), the part leaves that line open in
// `line`, and the next one ends it.
#pragma once

#include <string>

#include "Findings.h"
#include "scan/RunView.h"

namespace quarnel {

// The document's first lines, up to the packs' array, left open in `line`.
void appendJsonHead(const Findings& findings, std::string& line, LineSink& out);

// The lines of `pack` up to its sensors; the line before them must have
// been ended.
void appendJsonPackHead(const PackFindings& pack, LineSink& out);

// The sensors of `pack`, its object's end left open in `line`.
void appendJsonSensors(const Findings& findings, const PackFindings& pack, std::string& line,
                       LineSink& out);

// The end of the packs' array (ending what `line` holds) and of the document.
void appendJsonEnd(const Findings& findings, std::string& line, LineSink& out);

}  // namespace quarnel
