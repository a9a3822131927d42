#include "JsonDocument.h"

#include <utility>

#include "DocumentText.h"
#include "scan/IntegerText.h"

namespace quarnel {

namespace {

void endLine(std::string& line, LineSink& out)
{
    out.appendLine(line);
    line.clear();
}

void appendJsonNumber(std::string& out, const std::optional<double>& value)
{
    if (value)
        appendDocumentNumber(out, *value);
    else
        out += "null";
}

void appendJsonMark(std::string& out, const std::optional<GameMark>& mark)
{
    if (!mark) {
        out += "null";
        return;
    }
    out += "{\"game\": ";
    appendInteger(out, mark->game);
    out += ", \"start\": ";
    if (mark->start) {
        out += '"';
        appendDocumentDate(out, *mark->start);
        out += '"';
    } else {
        out += "null";
    }
    out += '}';
}

void appendJsonStart(std::string& out, const std::optional<GameMark>& mark)
{
    if (mark && mark->start) {
        out += '"';
        appendDocumentDate(out, *mark->start);
        out += '"';
    } else {
        out += "null";
    }
}

}  // namespace

void appendJsonHead(const RunDescription& run, std::string& line, LineSink& out)
{
    line = "{";
    endLine(line, out);
    line = "  \"version\": 1,";
    endLine(line, out);
    line = run.eventLog ? "  \"family\": \"event-log\"," : "  \"family\": \"hit-table\",";
    endLine(line, out);
    line = "  \"protocol\": ";
    appendJsonString(line, run.protocol);
    line += ',';
    endLine(line, out);
    line = "  \"host\": ";
    appendJsonString(line, run.host);
    line += ',';
    endLine(line, out);
    for (const auto& [name, value] : {std::pair{"threshold", run.threshold},
                                      {"dead_after", run.deadAfter},
                                      {"weak_below", run.weakBelow}}) {
        line = "  \"";
        line += name;
        line += "\": ";
        appendInteger(line, value);
        line += ',';
        endLine(line, out);
    }
    line = "  \"since\": ";
    if (run.since)
        appendJsonString(line, *run.since);
    else
        line += "null";
    line += ',';
    endLine(line, out);
    // Left open: the first pack, or the end, closes it.
    line = "  \"packs\": [";
}

void appendJsonPackHead(const PackFindings& pack, LineSink& out)
{
    std::string line;
    line += "    {\"pack\": ";
    appendInteger(line, pack.pack);
    line += ", \"label\": ";
    appendJsonString(line, pack.label);
    line += ", \"games\": ";
    appendInteger(line, pack.games);
    line += ", \"games_above_threshold\": ";
    appendInteger(line, pack.gamesAboveThreshold);
    line += ", \"hits\": [";
    for (std::size_t i = 0; i < pack.hits.size(); ++i) {
        if (i > 0)
            line += ", ";
        appendInteger(line, pack.hits[i]);
    }
    line += "], \"total\": ";
    line += std::to_string(pack.total);
    line += ',';
    endLine(line, out);

    line += "     \"no_hit_games\": [";
    for (std::size_t g = 0; g < pack.noHitGames.size(); ++g) {
        const NoHitGame& game = pack.noHitGames[g];
        if (g > 0)
            line += ',';
        endLine(line, out);
        line += "       {\"game\": ";
        appendInteger(line, game.game.game);
        line += ", \"start\": ";
        appendJsonStart(line, game.game);
        line += ", \"total\": ";
        appendInteger(line, game.total);
        line += ", \"zones\": [";
        bool first = true;
        for (std::size_t i = 0; i < pack.sensors.size(); ++i) {
            if (!(game.zones & (1u << i)))
                continue;
            if (!first)
                line += ", ";
            first = false;
            appendJsonString(line, pack.sensors[i].zone);
        }
        line += "]}";
    }
    line += "],";
    endLine(line, out);
}

void appendJsonSensors(const Findings& findings, const PackFindings& pack, std::string& line,
                       LineSink& out)
{
    line += "     \"sensors\": [";
    for (std::size_t i = 0; i < pack.sensors.size(); ++i) {
        const SensorFindings& sensor = pack.sensors[i];
        if (i > 0)
            line += ',';
        endLine(line, out);
        line += "       {\"zone\": ";
        appendJsonString(line, sensor.zone);
        line += ", \"games_without_hit\": ";
        appendInteger(line, sensor.gamesWithoutHit);
        line += ", \"last_hit\": ";
        appendJsonMark(line, sensor.lastHit);
        line += ", \"silent_games\": ";
        appendInteger(line, sensor.silentGames);
        line += ", \"silent_since\": ";
        appendJsonStart(line, sensor.silentSince);
        line += ", \"dead\": ";
        line += findings.isDead(sensor) ? "true" : "false";
        line += ", \"share\": ";
        appendJsonNumber(line, sensor.share);
        line += ", \"peer_share\": ";
        appendJsonNumber(line, sensor.peerShare);
        line += ", \"weak\": ";
        line += sensor.weak ? "true" : "false";
        line += '}';
    }
    // Left open for the comma of a pack that follows.
    line += "]}";
}

void appendJsonEnd(const Findings& findings, std::string& line, LineSink& out)
{
    const RunDescription& run = findings.run;
    if (!findings.packs().empty()) {
        endLine(line, out);
        line = "  ],";
    } else {
        line += "],";
    }
    endLine(line, out);
    line = run.complete ? "  \"complete\": true," : "  \"complete\": false,";
    endLine(line, out);
    line = "  \"error\": ";
    if (run.error)
        appendJsonString(line, *run.error);
    else
        line += "null";
    endLine(line, out);
    line = "}";
    endLine(line, out);
}

}  // namespace quarnel
