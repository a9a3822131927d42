/*
 * Writes the JSON document in steps that must come in order: the head, then for each pack its head
 * and its sensors, then the end. Apart from the pack's head, the steps share one unfinished line,
 * because whether it ends with a comma is known only when the next thing comes or does not. The
 * fields of packs and sensors come from the sensorFields table, and the type of a field's value
 * picks the appendJsonValue that writes it.
 */
#include "JsonDocument.h"

#include <utility>

#include "DocumentText.h"
#include "SensorFields.h"
#include "scan/FamilyLayout.h"
#include "scan/IntegerText.h"

namespace quarnel {

namespace {

// Emptied after it is handed on, so the next piece can be added with += from the start of a line.
void endLine(std::string& line, LineSink& out)
{
    out.appendLine(line);
    line.clear();
}

// A missing game and a game without a start time both give null.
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

// The values of the sensors' fields.
void appendJsonValue(std::string& out, std::int32_t count)
{
    appendInteger(out, count);
}

void appendJsonValue(std::string& out, std::int64_t count)
{
    out += std::to_string(count);
}

void appendJsonValue(std::string& out, std::string_view text)
{
    appendJsonString(out, text);
}

// Don't pass a string literal to these overloads: a pointer converts to bool before it converts to
// string_view, so the text would come out as true.
void appendJsonValue(std::string& out, bool yes)
{
    out += yes ? "true" : "false";
}

void appendJsonValue(std::string& out, const std::optional<double>& share)
{
    if (share)
        appendDocumentNumber(out, *share);
    else
        out += "null";
}

// No game is null as a whole, while a game without a start time keeps its number: {"game": 219,
// "start": null}.
void appendJsonValue(std::string& out, const GameField& game)
{
    if (!game.mark) {
        out += "null";
        return;
    }
    out += "{\"game\": ";
    appendInteger(out, game.mark->game);
    out += ", \"start\": ";
    appendJsonStart(out, game.mark);
    out += '}';
}

void appendJsonValue(std::string& out, const StartField& start)
{
    appendJsonStart(out, start.mark);
}

void appendJsonValue(std::string& out, const GameIdField& game)
{
    if (game.mark)
        appendInteger(out, game.mark->game);
    else
        out += "null";
}

void appendJsonValue(std::string& out, const FadeField& field)
{
    if (!field.fade) {
        out += "null";
        return;
    }
    const Fade& fade = *field.fade;
    out += "{\"since\": \"";
    appendIsoDate(out, fade.since);
    out += "\", \"share_before\": ";
    appendDocumentNumber(out, fade.shareBefore);
    out += ", \"share_since\": ";
    appendDocumentNumber(out, fade.shareSince);
    out += ", \"hits_since\": ";
    out += std::to_string(fade.hitsSince);
    out += ", \"total_since\": ";
    out += std::to_string(fade.totalSince);
    out += '}';
}

// `"name": `, after a comma unless it is the object's first.
void appendJsonKey(std::string& out, std::string_view name, bool& first)
{
    if (!first)
        out += ", ";
    first = false;
    out += '"';
    // Written as it is: a name must hold nothing that JSON has to escape.
    out += name;
    out += "\": ";
}

}  // namespace

void appendJsonHead(const Findings& findings, std::string& line, LineSink& out)
{
    const RunDescription& run = findings.run;
    // Assigned, not added: whatever the caller left in the line is dropped.
    line = "{";
    endLine(line, out);
    line = "  \"version\": 2,";
    endLine(line, out);
    line = "  \"family\": \"";
    // Not escaped, unlike the protocol and the host below, so the id must be plain text.
    line += layoutOf(run.family).id;
    line += "\",";
    endLine(line, out);
    line = "  \"protocol\": ";
    appendJsonString(line, run.protocol);
    line += ',';
    endLine(line, out);
    line = "  \"host\": ";
    appendJsonString(line, run.host);
    line += ',';
    endLine(line, out);
    // The first element fixes the pair's type for the other two, so a setting added here must
    // convert to the same integer type.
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
    line = "  \"games_read\": ";
    line += std::to_string(findings.gamesRead());
    line += ',';
    endLine(line, out);
    line = "  \"newest_game\": ";
    appendJsonValue(line, GameField{run.newestGame});
    line += ',';
    endLine(line, out);
    // Left open: the first pack, or the end, closes it.
    line = "  \"packs\": [";
}

// Holds what is settled once the pack's walk has ended, and none of the fields that are written
// per sensor, so it can be put aside before the sensors are judged. It has a line of its own and
// ends it, leaving nothing open for the caller.
void appendJsonPackHead(const PackFindings& pack, LineSink& out)
{
    std::string line = "    {";
    bool first = true;
    for (const SensorField& field : sensorFields) {
        // appendJsonSensors takes the JSON fields that are skipped here, so each one is written in
        // one of the two places.
        if (!inJson(field) || !isPackField(field))
            continue;
        appendJsonKey(line, field.name, first);
        writePackField(field, pack, [&](const auto& value) { appendJsonValue(line, value); });
    }
    // Every zone's hits, the untested ones' too.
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

    // Each week first ends the line before it, with a comma from the second week on. An empty list
    // therefore stays on one line as [], and the last week's line also takes the closing bracket.
    line += "     \"weeks\": [";
    for (const WeekHits& week : pack.weeks) {
        if (&week != &pack.weeks.front())
            line += ',';
        endLine(line, out);
        line += "       {\"week\": \"";
        appendIsoDate(line, week.monday);
        line += "\", \"games\": ";
        appendInteger(line, week.games);
        line += ", \"total\": ";
        line += std::to_string(week.total);
        line += ", \"hits\": [";
        for (std::size_t i = 0; i < week.hits.size(); ++i) {
            if (i > 0)
                line += ", ";
            line += std::to_string(week.hits[i]);
        }
        line += "]}";
    }
    line += "],";
    endLine(line, out);

    // Laid out like the weeks. The list is empty when the findings did not keep these games,
    // whatever gamesWithoutHit says.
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
        // A flag and not i > 0, as the first zone listed need not be the first sensor's.
        bool first = true;
        for (std::size_t i = 0; i < pack.sensors.size(); ++i) {
            // Bit i belongs to pack.sensors[i], as gameWalked set it: 5 is bits 0 and 2, so the
            // first and the third sensor's zones are listed.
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

// REQUIRES: an empty line, as the text is added to it. The pack's head must already be written,
// since this closes the object that it opened.
void appendJsonSensors(const Findings& findings, const PackFindings& pack, std::string& line,
                       LineSink& out)
{
    line += "     \"sensors\": [";
    for (std::size_t i = 0; i < pack.sensors.size(); ++i) {
        const SensorFindings& sensor = pack.sensors[i];
        if (i > 0)
            line += ',';
        endLine(line, out);
        line += "       {";
        bool first = true;
        for (const SensorField& field : sensorFields) {
            // The fields that need the verdicts are among these, so for a finished document this
            // runs after the scans have ended.
            if (!inJson(field) || isPackField(field))
                continue;
            appendJsonKey(line, field.name, first);
            writeField(field, {findings, pack, sensor},
                       [&](const auto& value) { appendJsonValue(line, value); });
        }
        line += '}';
    }
    // Left open for the comma of a pack that follows.
    line += "]}";
}

void appendJsonEnd(const Findings& findings, std::string& line, LineSink& out)
{
    const RunDescription& run = findings.run;
    // With packs, the open line is the last one's closing brackets and goes out without a comma.
    // Without any it is still the head's opening of the list, which is closed on that same line as
    // "packs": [],.
    if (!findings.packs().empty()) {
        endLine(line, out);
        line = "  ],";
    } else {
        line += "],";
    }
    endLine(line, out);
    line = run.complete ? "  \"complete\": true," : "  \"complete\": false,";
    endLine(line, out);
    // The last member, so its line takes no comma; one added after it must put a comma here.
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
