/*
 * Puts the findings into English sentences. listed() sorts the sensors by sensorState into dead,
 * weak and silent, worst first, and the digest, its problems-only form and the list of names are
 * all built from that. A section writes its sensors through sensorDigestLine, so a line asked for
 * alone reads the same as in the digest. Nothing is stored between calls: each one sorts the
 * findings anew.
 */
#include "FindingsDigest.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "SensorStates.h"
#include "Summary.h"
#include "scan/IntegerText.h"

namespace quarnel {

namespace {

// Points into the findings' own vectors, so it holds only while their packs are neither added to
// nor changed. The measure is the chance of the silence for dead and silent sensors and weakness()
// for weak ones; the two are not compared with each other.
struct Entry {
    const PackFindings* pack;
    const SensorFindings* sensor;
    double measure;  // lower is worse
};

// "game 219 (2026-12-16 15:20)", or "game 219 (no start time)".
void appendGame(std::string& out, const GameMark& mark)
{
    out += "game ";
    appendInteger(out, mark.game);
    out += " (";
    if (mark.start)
        appendIsoDateTime(out, *mark.start);
    else
        out += "no start time";
    out += ')';
}

void appendSensorName(std::string& out, const PackFindings& pack, const SensorFindings& sensor)
{
    out += pack.label;
    out += ' ';
    out += sensor.zone;
}

// ": no hit in its last 20 games, which took 512 hits on the pack", or for a
// sensor never hit in the games read, since when that is.
void appendSilence(std::string& out, const Findings& findings, const SensorFindings& sensor)
{
    // A sensor with a last hit is told by the games after it. Without one, a run that has a first
    // day read nothing earlier, so "never hit" would claim too much and the line names that day
    // instead: "no hit since 2026-12-11, in its 20 games, which took 512 hits on the pack".
    if (sensor.lastHit) {
        out += "no hit in its last ";
    } else if (findings.run.firstDay) {
        out += "no hit since ";
        appendIsoDate(out, *findings.run.firstDay);
        out += ", in its ";
    } else {
        out += "never hit, in its ";
    }
    appendCount(out, sensor.silentGames, "game", "games");
    out += ", which took ";
    appendCount(out, sensor.silentHits, "hit", "hits");
    out += " on the pack";
}

// "dead since game 219 (…): no hit …" or, for a sensor never hit since a
// --since day, "dead: no hit since …", so that no day of the window's is
// given as the silence's start.
void appendSilentSince(std::string& out, const Findings& findings, const SensorFindings& sensor,
                       const char* state)
{
    // REQUIRES: a sensor with a silence, as silentSince is read without a test when the start is
    // named.
    out += state;
    if (sensor.lastHit || !findings.run.firstDay) {
        out += " since ";
        appendGame(out, *sensor.silentSince);
    }
    out += ": ";
    appendSilence(out, findings, sensor);
}

void appendDeadLine(std::string& out, const Findings& findings, const SensorFindings& sensor,
                    const UserLocale& locale)
{
    appendSilentSince(out, findings, sensor, "dead");
    const double peer = sensor.peerShare.value_or(0);
    // The share before the silence began, as the silent games would pull today's share down. A
    // sensor silent since the pack's first game with hits has nothing before, and takes the peers'
    // share so that the line speaks of the zone.
    const double own = sensor.totalBefore > 0 ? static_cast<double>(sensor.hitsBefore) /
                                                    static_cast<double>(sensor.totalBefore)
                                              : peer;
    // The lower of the two shares is the one given. With 30 of 1000 hits before the silence and a
    // peer share of 0.10, own is 0.03 and the line says what this sensor took; with 150 of 1000 it
    // says what the zone takes.
    if (own < peer) {
        out += "; it took ";
        appendPercent(out, own, locale);
        out += " of the pack's hits before";
    } else {
        out += "; the zone takes ";
        appendPercent(out, peer, locale);
        out += " of a pack's hits";
    }
    out += '.';
}

void appendWeakLine(std::string& out, const PackFindings& pack, const SensorFindings& sensor,
                    const UserLocale& locale)
{
    out += "weak";
    // Given whenever both shares are known, so a sensor that is weak only because it faded shows
    // how it stands against the other packs too.
    if (sensor.share && sensor.peerShare) {
        out += ": ";
        appendPercent(out, *sensor.share, locale);
        out += " of the pack's hits, the packs' median ";
        appendPercent(out, *sensor.peerShare, locale);
        out += " (";
        appendInteger(out, pack.hits[sensor.tallyColumn]);
        out += " of ";
        out += std::to_string(pack.total);
        out += " hits)";
    }
    // Stands on its own or after the comparison: the leading "; " fits both "weak" and the closing
    // bracket of the hits.
    if (const std::optional<Fade>& fade = sensor.faded) {
        out += "; since ";
        appendIsoDate(out, fade->since);
        out += ": ";
        appendPercent(out, fade->shareSince, locale);
        out += " of the pack's hits, ";
        appendPercent(out, fade->shareBefore, locale);
        out += " before (";
        out += std::to_string(fade->hitsSince);
        out += " of ";
        out += std::to_string(fade->totalSince);
        out += " hits since)";
    }
    out += '.';
}

}  // namespace

double weakness(const SensorFindings& sensor)
{
    double measure = 1;
    // Relies on weakAgainstPeers being set only where both shares are known and the peers' is not
    // 0.
    if (sensor.weakAgainstPeers)
        measure = *sensor.share / *sensor.peerShare;
    // Without a share before the drop there is nothing to divide by, and the fade leaves the
    // measure as it is.
    if (sensor.faded && sensor.faded->shareBefore > 0)
        measure = std::min(measure, sensor.faded->shareSince / sensor.faded->shareBefore);
    return measure;
}

std::string sensorDigestLine(const Findings& findings, const PackFindings& pack,
                             const SensorFindings& sensor, const UserLocale& locale)
{
    std::string line;
    appendSensorName(line, pack, sensor);
    line += ": ";
    switch (sensorState(pack, sensor)) {
    case SensorState::dead: appendDeadLine(line, findings, sensor, locale); break;
    case SensorState::weak: appendWeakLine(line, pack, sensor, locale); break;
    // The same words as for a dead sensor but for the state, and without the share that a dead
    // line ends with.
    case SensorState::silent:
        appendSilentSince(line, findings, sensor, "silent");
        line += '.';
        break;
    case SensorState::fine: line += "fine."; break;
    case SensorState::noGames: line += "no game with hits."; break;
    }
    return line;
}

namespace {

// The sensors of each state the digest lists, worst first.
struct Listed {
    std::vector<Entry> dead;
    std::vector<Entry> weak;
    std::vector<Entry> silent;
};

Listed listed(const Findings& findings)
{
    Listed sensors;
    for (const PackFindings& pack : findings.packs()) {
        for (const SensorFindings& sensor : pack.sensors) {
            switch (sensorState(pack, sensor)) {
            case SensorState::dead:
                // Dead and silent sensors must have a silenceChance, as it is read without a test.
                // The smaller the chance that a working sensor is silent this long, the worse:
                // 0.0001 is listed before 0.001.
                sensors.dead.push_back({&pack, &sensor, *sensor.silenceChance});
                break;
            case SensorState::weak: sensors.weak.push_back({&pack, &sensor, weakness(sensor)}); break;
            case SensorState::silent:
                sensors.silent.push_back({&pack, &sensor, *sensor.silenceChance});
                break;
            // Fine sensors and those without a game with hits are in no list.
            default: break;
            }
        }
    }
    // Ties keep the run's order.
    for (std::vector<Entry>* entries : {&sensors.dead, &sensors.weak, &sensors.silent})
        std::ranges::stable_sort(*entries, {}, &Entry::measure);
    return sensors;
}

// The head ends just before the number, so an empty section is still one line, ending in 0. A
// caller that wants no such line must test the list first.
void appendSection(const Findings& findings, const char* head, const std::vector<Entry>& entries,
                   const UserLocale& locale, LineSink& out)
{
    std::string line = head;
    line += std::to_string(entries.size());
    out.appendLine(line);
    for (const Entry& entry : entries)
        out.appendLine(sensorDigestLine(findings, *entry.pack, *entry.sensor, locale));
}

constexpr const char* deadHead = "Dead sensors (no hit for longer than chance allows): ";
constexpr const char* weakHead =
    "Weak sensors (far below the same zone on the other packs, or below their own past): ";

}  // namespace

// Tells three cases apart: games were read, none was read though the database has some, and none
// was read with no newest game known. In the last case an incomplete run says only that no game
// was read, as it can't tell whether there are any.
std::string periodLine(const Findings& findings)
{
    const RunDescription& run = findings.run;
    const std::int64_t games = findings.gamesRead();
    std::string line;
    if (games > 0) {
        line = "Period: ";
        if (run.since) {
            line += "since ";
            line += *run.since;
        } else {
            line += "all games";
        }
        line += "; ";
        appendCount(line, games, "game", "games");
        line += " read.";
        return line;
    }
    if (run.since) {
        line = "No game since ";
        line += *run.since;
    } else {
        line = "No game read";
    }
    // The newest game is looked up whatever the period, so a reader can see that the period starts
    // too late and not that the database is empty.
    if (run.newestGame) {
        line += "; the newest, game ";
        appendInteger(line, run.newestGame->game);
        if (run.newestGame->start) {
            line += ", started ";
            appendIsoDateTime(line, *run.newestGame->start);
        } else {
            line += ", has no start time";
        }
    } else if (run.complete) {
        // A complete run read the newest game before its packs; one that
        // failed may have failed at that query.
        line += "; the database holds no game";
    }
    line += '.';
    return line;
}

void appendDigest(const Findings& findings, const UserLocale& locale, LineSink& out)
{
    const Listed sensors = listed(findings);
    out.appendLine("");
    out.appendLine(periodLine(findings));
    appendSection(findings, deadHead, sensors.dead, locale, out);
    appendSection(findings, weakHead, sensors.weak, locale, out);
    // Silent sensors get names only, on one line, and no line at all when there are none, unlike
    // the two sections above.
    if (sensors.silent.empty())
        return;
    std::string line = "Silent sensors (no hit for longer than usual, not yet dead): ";
    line += std::to_string(sensors.silent.size());
    line += ": ";
    for (const Entry& entry : sensors.silent) {
        // Compares addresses to find the first entry, which works because the loop takes
        // references; with copies each name would get a comma.
        if (&entry != &sensors.silent.front())
            line += ", ";
        appendSensorName(line, *entry.pack, *entry.sensor);
    }
    line += '.';
    out.appendLine(line);
}

bool appendDigestProblems(const Findings& findings, const UserLocale& locale, LineSink& out)
{
    const Listed sensors = listed(findings);
    // A silent sensor alone is no problem. A run that read no game is one even with both lists
    // empty, and then writes just the period line.
    if (findings.gamesRead() > 0 && sensors.dead.empty() && sensors.weak.empty())
        return false;
    out.appendLine(periodLine(findings));
    if (!sensors.dead.empty())
        appendSection(findings, deadHead, sensors.dead, locale, out);
    if (!sensors.weak.empty())
        appendSection(findings, weakHead, sensors.weak, locale, out);
    return true;
}

std::vector<std::string> problemSensorNames(const Findings& findings)
{
    const Listed sensors = listed(findings);
    std::vector<std::string> names;
    for (const std::vector<Entry>* entries : {&sensors.dead, &sensors.weak}) {
        for (const Entry& entry : *entries) {
            // The names are strings of their own, so they may outlive the findings.
            std::string& name = names.emplace_back();
            appendSensorName(name, *entry.pack, *entry.sensor);
        }
    }
    return names;
}

}  // namespace quarnel
