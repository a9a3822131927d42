#include "CsvDocument.h"

#include "DocumentText.h"
#include "SensorFields.h"
#include "scan/IntegerText.h"

namespace quarnel {

namespace {

void appendCsvStart(std::string& out, const std::optional<GameMark>& mark)
{
    if (mark && mark->start)
        appendDocumentDate(out, *mark->start);
}

// The values of the sensors' fields.
void appendCsvValue(std::string& out, std::int32_t count)
{
    appendInteger(out, count);
}

void appendCsvValue(std::string& out, std::string_view text)
{
    appendCsvField(out, text);
}

void appendCsvValue(std::string& out, bool yes)
{
    out += yes ? "true" : "false";
}

void appendCsvValue(std::string& out, const std::optional<double>& share)
{
    if (share)
        appendDocumentNumber(out, *share);
}

void appendCsvValue(std::string& out, const GameField& game)
{
    if (game.mark)
        appendInteger(out, game.mark->game);
    out += ',';
    appendCsvStart(out, game.mark);
}

void appendCsvValue(std::string& out, const StartField& start)
{
    appendCsvStart(out, start.mark);
}

}  // namespace

void appendCsvHeader(std::string& line, LineSink& out)
{
    for (const SensorField& field : sensorFields) {
        if (&field != &sensorFields[0])
            line += ',';
        line += field.name;
        if (std::holds_alternative<SensorReader<GameField>>(field.read)) {
            line += "_game,";
            line += field.name;
            line += "_start";
        }
    }
    line += '\r';
    out.appendLine(line);
    line.clear();
}

void appendCsvRows(const Findings& findings, const PackFindings& pack, std::string& line,
                   LineSink& out)
{
    for (const SensorFindings& sensor : pack.sensors) {
        for (const SensorField& field : sensorFields) {
            if (&field != &sensorFields[0])
                line += ',';
            writeField(field, {findings, pack, sensor},
                       [&](const auto& value) { appendCsvValue(line, value); });
        }
        line += '\r';
        out.appendLine(line);
        line.clear();
    }
}

}  // namespace quarnel
