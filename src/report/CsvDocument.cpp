/*
 * Writes the CSV header and the sensor rows by walking the same sensorFields table with the same
 * inCsv filter, which keeps names and values in step. The type of a value picks its appendCsvValue
 * overload. A field that spans several columns writes its inner commas itself, and the loops add
 * only those between fields. The caller's line must come in empty; it is cleared after each use.
 */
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

void appendCsvValue(std::string& out, std::int64_t count)
{
    out += std::to_string(count);
}

void appendCsvValue(std::string& out, std::string_view text)
{
    appendCsvField(out, text);
}

// A `const char*` would land here rather than in the text overload, so text must come as a
// string_view or string.
void appendCsvValue(std::string& out, bool yes)
{
    out += yes ? "true" : "false";
}

// A missing share leaves the cell empty, which keeps it distinct from 0.
void appendCsvValue(std::string& out, const std::optional<double>& share)
{
    if (share)
        appendDocumentNumber(out, *share);
}

void appendCsvValue(std::string& out, const GameField& game)
{
    if (game.mark)
        appendInteger(out, game.mark->game);
    // Written even without a mark: the header names two columns for this field.
    out += ',';
    appendCsvStart(out, game.mark);
}

void appendCsvValue(std::string& out, const StartField& start)
{
    appendCsvStart(out, start.mark);
}

void appendCsvValue(std::string& out, const GameIdField& game)
{
    if (game.mark)
        appendInteger(out, game.mark->game);
}

void appendCsvValue(std::string& out, const FadeField& field)
{
    if (field.fade) {
        appendIsoDate(out, field.fade->since);
        out += ',';
        appendDocumentNumber(out, field.fade->shareBefore);
        out += ',';
        appendDocumentNumber(out, field.fade->shareSince);
    } else {
        // Two commas stand for three empty cells, matching the three names in the header.
        out += ",,";
    }
}

}  // namespace

void appendCsvHeader(std::string& line, LineSink& out)
{
    bool first = true;
    for (const SensorField& field : sensorFields) {
        if (!inCsv(field))
            continue;
        if (!first)
            line += ',';
        // Cleared before the `continue` below, or a fade field in first place would leave the next
        // name without its comma.
        first = false;
        if (std::holds_alternative<SensorReader<FadeField>>(field.read)) {
            line += "faded_since,share_before,share_since";
            continue;
        }
        line += field.name;
        // A field named "x" becomes "x_game,x_start", in the order its values are written.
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
        bool first = true;
        for (const SensorField& field : sensorFields) {
            if (!inCsv(field))
                continue;
            if (!first)
                line += ',';
            first = false;
            writeField(field, {findings, pack, sensor},
                       [&](const auto& value) { appendCsvValue(line, value); });
        }
        line += '\r';
        out.appendLine(line);
        line.clear();
    }
}

}  // namespace quarnel
