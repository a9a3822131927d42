#include "FindingsWriters.h"

#include <algorithm>
#include <cstdio>

#include "SensorStates.h"
#include "scan/IntegerText.h"

namespace quarnel {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
    };
    const unsigned lead = byte(i);
    const auto continuation = [&](std::size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(k) >= low && byte(k) <= high;
    };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(i + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2) && continuation(i + 3) ? 4
                                                                                            : 0;
    }
    return 0;
}

void appendStart(std::string& out, const gamedb::DateTime& value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", value.year,
                                     value.month, value.day, value.hour, value.minute, value.second);
    out.append(text, static_cast<std::size_t>(length));
}

// ---- JSON ----------------------------------------------------------------

void appendJsonString(std::string& out, std::string_view text)
{
    std::string valid;
    appendValidUtf8(valid, text);
    out += '"';
    for (const char c : valid) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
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
        appendStart(out, *mark->start);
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
        appendStart(out, *mark->start);
        out += '"';
    } else {
        out += "null";
    }
}

// ---- CSV -----------------------------------------------------------------

void appendCsvField(std::string& out, std::string_view text)
{
    std::string valid;
    appendValidUtf8(valid, text);
    if (valid.find_first_of(",\"\r\n") == std::string::npos) {
        out += valid;
        return;
    }
    out += '"';
    for (const char c : valid) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendCsvStart(std::string& out, const std::optional<GameMark>& mark)
{
    if (mark && mark->start)
        appendStart(out, *mark->start);
}

}  // namespace

void appendValidUtf8(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(text, i);
        if (length == 0) {
            out += replacementCharacter;
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
}

// ---- Documents -------------------------------------------------------------

DocumentWriter::DocumentWriter(OutputFormat format, LineSink& out) : format_(format), out_(out) {}

void DocumentWriter::endLine()
{
    out_.appendLine(line_);
    line_.clear();
}

void DocumentWriter::head(const Findings& findings)
{
    if (headWritten_)
        return;
    headWritten_ = true;
    if (format_ == OutputFormat::csv) {
        line_ = "pack,label,zone,games,games_above_threshold,hits,games_without_hit,"
                "last_hit_game,last_hit_start,silent_games,silent_since,dead\r";
        endLine();
        return;
    }
    const RunFacts& facts = findings.facts;
    line_ = "{";
    endLine();
    line_ = "  \"version\": 1,";
    endLine();
    line_ = facts.eventLog ? "  \"family\": \"event-log\"," : "  \"family\": \"hit-table\",";
    endLine();
    line_ = "  \"protocol\": ";
    appendJsonString(line_, facts.protocol);
    line_ += ',';
    endLine();
    line_ = "  \"host\": ";
    appendJsonString(line_, facts.host);
    line_ += ',';
    endLine();
    line_ = "  \"threshold\": ";
    appendInteger(line_, facts.threshold);
    line_ += ',';
    endLine();
    line_ = "  \"dead_after\": ";
    appendInteger(line_, facts.deadAfter);
    line_ += ',';
    endLine();
    line_ = "  \"since\": ";
    if (facts.since)
        appendJsonString(line_, *facts.since);
    else
        line_ += "null";
    line_ += ',';
    endLine();
    // Left open: the first pack, or the end, closes it.
    line_ = "  \"packs\": [";
}

void DocumentWriter::pack(const Findings& findings, const PackFindings& pack)
{
    if (format_ == OutputFormat::text || finished_)
        return;
    head(findings);
    if (format_ == OutputFormat::csv) {
        csvPack(findings, pack);
        return;
    }
    // The line before ends with the comma only now that a pack follows.
    if (packWritten_)
        line_ += ',';
    packWritten_ = true;
    endLine();
    jsonPack(findings, pack);
}

void DocumentWriter::jsonPack(const Findings& findings, const PackFindings& pack)
{
    std::string& out = line_;
    out += "    {\"pack\": ";
    appendInteger(out, pack.pack);
    out += ", \"label\": ";
    appendJsonString(out, pack.label);
    out += ", \"games\": ";
    appendInteger(out, pack.games);
    out += ", \"games_above_threshold\": ";
    appendInteger(out, pack.gamesAboveThreshold);
    out += ", \"hits\": [";
    for (std::size_t i = 0; i < pack.hits.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendInteger(out, pack.hits[i]);
    }
    out += "], \"total\": ";
    out += std::to_string(pack.total);
    out += ',';
    endLine();

    out += "     \"no_hit_games\": [";
    for (std::size_t g = 0; g < pack.noHitGames.size(); ++g) {
        const NoHitGame& game = pack.noHitGames[g];
        if (g > 0)
            out += ',';
        endLine();
        out += "       {\"game\": ";
        appendInteger(out, game.game.game);
        out += ", \"start\": ";
        appendJsonStart(out, game.game);
        out += ", \"total\": ";
        appendInteger(out, game.total);
        out += ", \"zones\": [";
        bool first = true;
        for (std::size_t i = 0; i < pack.sensors.size(); ++i) {
            if (!(game.zones & (1u << i)))
                continue;
            if (!first)
                out += ", ";
            first = false;
            appendJsonString(out, pack.sensors[i].zone);
        }
        out += "]}";
    }
    out += "],";
    endLine();
    out += "     \"sensors\": [";
    for (std::size_t i = 0; i < pack.sensors.size(); ++i) {
        const SensorFindings& sensor = pack.sensors[i];
        if (i > 0)
            out += ',';
        endLine();
        out += "       {\"zone\": ";
        appendJsonString(out, sensor.zone);
        out += ", \"games_without_hit\": ";
        appendInteger(out, sensor.gamesWithoutHit);
        out += ", \"last_hit\": ";
        appendJsonMark(out, sensor.lastHit);
        out += ", \"silent_games\": ";
        appendInteger(out, sensor.silentGames);
        out += ", \"silent_since\": ";
        appendJsonStart(out, sensor.silentSince);
        out += ", \"dead\": ";
        out += findings.isDead(sensor) ? "true" : "false";
        out += '}';
    }
    // Left open for the comma of a pack that follows.
    out += "]}";
}

void DocumentWriter::csvPack(const Findings& findings, const PackFindings& pack)
{
    std::string& out = line_;
    for (const SensorFindings& sensor : pack.sensors) {
        appendInteger(out, pack.pack);
        out += ',';
        appendCsvField(out, pack.label);
        out += ',';
        appendCsvField(out, sensor.zone);
        out += ',';
        appendInteger(out, pack.games);
        out += ',';
        appendInteger(out, pack.gamesAboveThreshold);
        out += ',';
        appendInteger(out, pack.hits[sensor.tallyColumn]);
        out += ',';
        appendInteger(out, sensor.gamesWithoutHit);
        out += ',';
        if (sensor.lastHit)
            appendInteger(out, sensor.lastHit->game);
        out += ',';
        appendCsvStart(out, sensor.lastHit);
        out += ',';
        appendInteger(out, sensor.silentGames);
        out += ',';
        appendCsvStart(out, sensor.silentSince);
        out += ',';
        out += findings.isDead(sensor) ? "true" : "false";
        // The sink ends the line: CRLF, as CSV has it.
        out += '\r';
        endLine();
    }
}

void DocumentWriter::finish(const Findings& findings)
{
    if (format_ == OutputFormat::text || finished_)
        return;
    head(findings);
    finished_ = true;
    if (format_ == OutputFormat::csv)
        return;
    const RunFacts& facts = findings.facts;
    if (packWritten_) {
        endLine();
        line_ = "  ],";
    } else {
        line_ += "],";
    }
    endLine();
    line_ = facts.complete ? "  \"complete\": true," : "  \"complete\": false,";
    endLine();
    line_ = "  \"error\": ";
    if (facts.error)
        appendJsonString(line_, *facts.error);
    else
        line_ += "null";
    endLine();
    line_ = "}";
    endLine();
}

std::string findingsDocument(OutputFormat format, const Findings& findings)
{
    struct Text final : LineSink {
        std::string text;
        void appendLine(std::string_view line) override
        {
            text += line;
            text += '\n';
        }
    } document;
    DocumentWriter writer(format, document);
    for (const PackFindings& pack : findings.packs())
        writer.pack(findings, pack);
    writer.finish(findings);
    return std::move(document.text);
}
void appendDigest(const Findings& findings, const UserLocale& locale, LineSink& out)
{
    struct Dead {
        const PackFindings* pack;
        const SensorFindings* sensor;
    };
    std::vector<Dead> dead;
    int others = 0;
    for (const PackFindings& pack : findings.packs()) {
        for (const SensorFindings& sensor : pack.sensors) {
            if (findings.isDead(sensor))
                dead.push_back({&pack, &sensor});
            else
                ++others;
        }
    }
    // Ties keep the run's order.
    std::ranges::stable_sort(dead, [](const Dead& a, const Dead& b) {
        return a.sensor->silentGames > b.sensor->silentGames;
    });

    const std::int32_t deadAfter = findings.facts.deadAfter;
    std::string line;
    out.appendLine("");
    line = "Dead sensors (silent in ";
    appendInteger(line, deadAfter);
    line += deadAfter == 1 ? " game" : " games";
    line += " above the threshold in a row or more): ";
    appendInteger(line, static_cast<std::int32_t>(dead.size()));
    out.appendLine(line);
    for (const Dead& entry : dead) {
        line = entry.pack->label;
        line += ": ";
        line += entry.sensor->zone;
        line += " silent in ";
        appendInteger(line, entry.sensor->silentGames);
        line += entry.sensor->silentGames == 1 ? " game" : " games";
        line += " since ";
        appendGameMark(line, *entry.sensor->silentSince, locale);
        line += entry.sensor->lastHit ? "." : "; never hit.";
        out.appendLine(line);
    }
    line = dead.empty() ? "No sensor" : "No other sensor";
    line += " has missed ";
    appendInteger(line, deadAfter);
    line += deadAfter == 1 ? " game" : " games";
    line += " in a row (";
    appendInteger(line, others);
    line += others == 1 ? " sensor" : " sensors";
    line += ").";
    out.appendLine(line);
}

}  // namespace quarnel
