// The findings in the Prometheus text exposition format, as node_exporter's
// textfile collector reads it: per sensor whether it is dead or weak, its
// share and silent games, labelled by pack and zone; per run whether it
// was complete, the games read, the newest game's start, when it ended and
// how many sensors are in each state. Every metric is a gauge with its HELP
// and TYPE lines; label values are made valid UTF-8 and escaped.
#pragma once

#include <string>
#include <string_view>

#include "Findings.h"
#include "scan/RunView.h"

namespace quarnel {

// `text` as a label value between its quotes: backslash, double quote and
// line feed escaped, every byte sequence that is not UTF-8 as U+FFFD.
void appendLabelValue(std::string& out, std::string_view text);

// The whole document, in lines.
void appendPrometheus(const Findings& findings, LineSink& out);

}  // namespace quarnel
