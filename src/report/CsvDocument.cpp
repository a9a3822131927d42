#include "CsvDocument.h"

#include "DocumentText.h"
#include "scan/IntegerText.h"

namespace quarnel {

namespace {

void appendCsvStart(std::string& out, const std::optional<GameMark>& mark)
{
    if (mark && mark->start)
        appendDocumentDate(out, *mark->start);
}

}  // namespace

void appendCsvHeader(std::string& line, LineSink& out)
{
    line = "pack,label,zone,games,games_above_threshold,hits,games_without_hit,"
           "last_hit_game,last_hit_start,silent_games,silent_since,dead,share,peer_share,"
           "weak\r";
    out.appendLine(line);
    line.clear();
}

void appendCsvRows(const Findings& findings, const PackFindings& pack, std::string& line,
                   LineSink& out)
{
    for (const SensorFindings& sensor : pack.sensors) {
        appendInteger(line, pack.pack);
        line += ',';
        appendCsvField(line, pack.label);
        line += ',';
        appendCsvField(line, sensor.zone);
        line += ',';
        appendInteger(line, pack.games);
        line += ',';
        appendInteger(line, pack.gamesAboveThreshold);
        line += ',';
        appendInteger(line, pack.hits[sensor.tallyColumn]);
        line += ',';
        appendInteger(line, sensor.gamesWithoutHit);
        line += ',';
        if (sensor.lastHit)
            appendInteger(line, sensor.lastHit->game);
        line += ',';
        appendCsvStart(line, sensor.lastHit);
        line += ',';
        appendInteger(line, sensor.silentGames);
        line += ',';
        appendCsvStart(line, sensor.silentSince);
        line += ',';
        line += findings.isDead(sensor) ? "true" : "false";
        line += ',';
        if (sensor.share)
            appendDocumentNumber(line, *sensor.share);
        line += ',';
        if (sensor.peerShare)
            appendDocumentNumber(line, *sensor.peerShare);
        line += ',';
        line += sensor.weak ? "true" : "false";
        line += '\r';
        out.appendLine(line);
        line.clear();
    }
}

}  // namespace quarnel
