/*
 * Writes the findings as gauges in the Prometheus text format, line by line into the sink. The
 * per-sensor metrics come from a table that pairs each name and help text with a function reading
 * its value, and one loop turns each row into a head and its samples. The run's own numbers and
 * the count of sensors in each state follow, written one by one. Nothing is judged here, so the
 * sensors' verdicts must be set before the call.
 */
#include "PrometheusDocument.h"

#include <ctime>

#include "DocumentText.h"
#include "SensorStates.h"

namespace quarnel {

namespace {

struct Metric {
    std::string_view name;
    std::string_view help;
};

// HELP and TYPE go out before the metric's first sample. The help text is written as it stands,
// without escaping, so it must hold no line feed or backslash.
void appendHead(const Metric& metric, LineSink& out)
{
    std::string line = "# HELP ";
    line += metric.name;
    line += ' ';
    line += metric.help;
    out.appendLine(line);
    line = "# TYPE ";
    line += metric.name;
    line += " gauge";
    out.appendLine(line);
}

// `line` comes in as the finished series, name and labels included; taking it by value lets the
// number be added in place.
void appendSample(std::string line, double value, LineSink& out)
{
    line += ' ';
    appendDocumentNumber(line, value);
    out.appendLine(line);
}

// `name{pack="…",pack_id="…",zone="…"}`: the pack's id keeps two packs of the
// same label apart.
std::string sensorSeries(std::string_view name, const PackFindings& pack,
                         const SensorFindings& sensor)
{
    // Gives, for example, `quarnel_sensor_dead{pack="A",pack_id="7",zone="B"}`. Label and zone are
    // free text and need escaping, while the id is a number and does not.
    std::string series(name);
    series += "{pack=\"";
    appendLabelValue(series, pack.label);
    series += "\",pack_id=\"";
    series += std::to_string(pack.pack);
    series += "\",zone=\"";
    appendLabelValue(series, sensor.zone);
    series += "\"}";
    return series;
}

// Seconds since the epoch of a time as the database stores it, in this
// machine's time zone: the arena's clock.
double epochSeconds(const DateTime& value)
{
    std::tm fields = tmFields(value);
    // -1 lets mktime work out whether daylight saving time applied at that date; a fixed 0 would
    // shift summer times by the daylight saving offset.
    fields.tm_isdst = -1;
    return static_cast<double>(std::mktime(&fields));
}

}  // namespace

void appendLabelValue(std::string& out, std::string_view text)
{
    // The text is made valid first, so the loop can go byte by byte: in UTF-8 the bytes of a
    // multi-byte character are all 0x80 or above and never match the characters escaped here.
    std::string valid;
    appendValidUtf8(valid, text);
    for (const char c : valid) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            // A raw line feed would end the sample in the middle of its label.
            out += "\\n";
        } else {
            out += c;
        }
    }
}

void appendPrometheus(const Findings& findings, LineSink& out)
{
    using SensorValue = std::optional<double> (*)(const SensorFindings&);
    // An empty value leaves the sensor's sample out, which differs from a sample of 0.
    struct SensorMetric {
        Metric metric;
        SensorValue value;
    };
    static constexpr SensorMetric sensorMetrics[] = {
        {{"quarnel_sensor_dead",
          "1 when the sensor had no hit for longer than chance allows, else 0."},
         [](const SensorFindings& s) -> std::optional<double> { return s.dead ? 1 : 0; }},
        {{"quarnel_sensor_weak",
          "1 when the sensor is far below the same zone on the other packs or below its own "
          "past, else 0."},
         [](const SensorFindings& s) -> std::optional<double> { return s.weak() ? 1 : 0; }},
        {{"quarnel_sensor_share",
          "The sensor's part of its pack's hits in the games read (0 to 1); none when its pack "
          "is not compared."},
         [](const SensorFindings& s) { return s.share; }},
        {{"quarnel_sensor_silent_games",
          "Games with hits on the pack since the sensor's last hit."},
         [](const SensorFindings& s) -> std::optional<double> { return s.silentGames; }},
    };
    // The metrics are the outer loop because the format wants all samples of one metric together,
    // after its head. The head is written even when no sensor has a value.
    for (const SensorMetric& metric : sensorMetrics) {
        appendHead(metric.metric, out);
        for (const PackFindings& pack : findings.packs())
            for (const SensorFindings& sensor : pack.sensors)
                if (const std::optional<double> value = metric.value(sensor))
                    appendSample(sensorSeries(metric.metric.name, pack, sensor), *value, out);
    }

    const RunDescription& run = findings.run;
    appendHead({"quarnel_run_complete", "1 when the run read every pack to its end, else 0."}, out);
    appendSample("quarnel_run_complete", run.complete ? 1 : 0, out);
    appendHead({"quarnel_games_read", "Games read in the period the run looked at."}, out);
    appendSample("quarnel_games_read", static_cast<double>(findings.gamesRead()), out);
    // The head stands inside the condition too, so without a start time the metric is absent as a
    // whole.
    if (run.newestGame && run.newestGame->start) {
        appendHead({"quarnel_newest_game_start_seconds",
                    "Start of the newest game in the database, whatever the period, in seconds "
                    "since the epoch (as stored, in this machine's time zone)."},
                   out);
        appendSample("quarnel_newest_game_start_seconds", epochSeconds(*run.newestGame->start),
                     out);
    }
    if (run.endSeconds) {
        appendHead({"quarnel_run_end_seconds", "When the run ended, in seconds since the epoch."},
                   out);
        appendSample("quarnel_run_end_seconds", static_cast<double>(*run.endSeconds), out);
    }
    appendHead({"quarnel_sensors", "Sensors in each state."}, out);
    // Each sensor counts in one state, so the five samples add up to the number of sensors. A
    // state without sensors is still written, as 0.
    const SensorCounts counts = countSensorStates(findings);
    // The first entry spells out std::pair because the list's element type is deduced from it; the
    // braced ones are converted to that type.
    for (const auto& [state, count] : {std::pair{"dead", counts.dead},
                                       {"weak", counts.weak},
                                       {"silent", counts.silent},
                                       {"fine", counts.fine},
                                       {"no_games", counts.noGames}}) {
        std::string series = "quarnel_sensors{state=\"";
        series += state;
        series += "\"}";
        appendSample(std::move(series), count, out);
    }
}

}  // namespace quarnel
