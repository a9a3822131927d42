// quarnel-report --plugin: the run's end as a monitoring plugin says it, for
// Nagios- and Icinga-style checks. One line, "QUARNEL <STATUS> - <what> |
// <performance data>", and the status the monitoring system reads: OK,
// WARNING (a weak sensor), CRITICAL (a dead one), UNKNOWN (no game read, the
// run failed or did not complete, or the command line or settings were
// refused). Its own statuses: --check's 3 and 4 would read as UNKNOWN here.
#pragma once

#include <string>

#include "report/Findings.h"

namespace quarnel {

enum PluginStatus : int {
    pluginOk = 0,
    pluginWarning = 1,
    pluginCritical = 2,
    pluginUnknown = 3,
};

struct PluginResult {
    PluginStatus status = pluginUnknown;
    std::string line;  // without its line feed
};

// The result of a run whose findings are `findings`, complete or not as
// `findings.run` says; `failure`, unless empty, is why it ended.
PluginResult pluginResult(const Findings& findings, const std::string& failure);

// "QUARNEL UNKNOWN - <why>": nothing was run.
PluginResult pluginRefusal(const std::string& why);

}  // namespace quarnel
