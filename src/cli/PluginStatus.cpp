#include "PluginStatus.h"

#include <string_view>

#include "report/DocumentText.h"
#include "report/FindingsDigest.h"
#include "report/SensorStates.h"

namespace quarnel {

namespace {

// Names shown before the rest are only counted: the line stays readable in
// a status table.
constexpr std::size_t namesShown = 10;

constexpr std::string_view statusWords[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

// Text from the database or a message, fit for the one line: valid UTF-8,
// no line break, no '|', which would start the performance data, and no
// ';', which Nagios turns into ':' in what it shows and logs (its log's
// fields are separated by it): the line reads the same everywhere.
std::string oneLine(std::string_view text)
{
    std::string valid;
    appendValidUtf8(valid, text);
    for (char& c : valid) {
        if (c == '\n' || c == '\r')
            c = ' ';
        else if (c == '|')
            c = '/';
        else if (c == ';')
            c = ':';
    }
    // Messages end with a line feed; the line must not end with a blank.
    while (!valid.empty() && valid.back() == ' ')
        valid.pop_back();
    return valid;
}

PluginResult result(PluginStatus status, std::string_view text, std::string_view performance)
{
    PluginResult out{status, "QUARNEL "};
    out.line += statusWords[status];
    out.line += " - ";
    out.line += text;
    if (!performance.empty()) {
        out.line += " | ";
        out.line += performance;
    }
    return out;
}

}  // namespace

PluginResult pluginResult(const Findings& findings, const std::string& failure)
{
    const std::int64_t games = findings.gamesRead();
    std::string performance = "games=" + std::to_string(games) + ";;;0";
    if (!failure.empty())
        return result(pluginUnknown, oneLine(failure), performance);
    if (!findings.run.complete)
        return result(pluginUnknown, "the run did not read every pack", performance);
    if (games == 0)
        return result(pluginUnknown, oneLine(periodLine(findings)), performance);

    const SensorCounts counts = countSensorStates(findings);
    const std::string sensors = std::to_string(counts.total());
    // Thresholds as ranges: alert when the count leaves 0..0.
    performance = "dead=" + std::to_string(counts.dead) + ";;0;0;" + sensors + " weak=" +
                  std::to_string(counts.weak) + ";0;;0;" + sensors + ' ' + performance;
    std::string text = std::to_string(counts.dead) + " dead, " + std::to_string(counts.weak) +
                       " weak of " + sensors + " sensors";
    const std::vector<std::string> names = problemSensorNames(findings);
    for (std::size_t i = 0; i < names.size() && i < namesShown; ++i) {
        text += i == 0 ? ": " : ", ";
        text += oneLine(names[i]);
    }
    if (names.size() > namesShown)
        text += " and " + std::to_string(names.size() - namesShown) + " more";
    text += " (" + std::to_string(games) + (games == 1 ? " game read)" : " games read)");
    const PluginStatus status = counts.dead > 0 ? pluginCritical
                                : counts.weak > 0 ? pluginWarning
                                                  : pluginOk;
    return result(status, text, performance);
}

PluginResult pluginRefusal(const std::string& why)
{
    return result(pluginUnknown, oneLine(why), {});
}

}  // namespace quarnel
