/*
 * Turns the judged findings into one state per sensor, counts of those states and a plain-text
 * description. One function ranks the verdicts, and both the counts and the description go through
 * it, so they agree on a sensor's state. The small append functions add to the caller's string,
 * and those that write percentages or times take the user's locale.
 */
#include "SensorStates.h"

#include <cstdint>
#include <string>

#include "Summary.h"
#include "scan/IntegerText.h"

namespace quarnel {

// Only exactly 1 takes the singular: "1 game", but "0 games".
void appendCount(std::string& out, std::int64_t count, const char* one, const char* many)
{
    out += std::to_string(count);
    out += ' ';
    out += count == 1 ? one : many;
}

// `part` is a fraction, so 0.125 is handed on as 12.5.
void appendPercent(std::string& out, double part, const UserLocale& locale)
{
    out += percentText(static_cast<long double>(part) * 100.0L, locale.decimalSeparator());
    out += " %";
}

namespace {

const char* stateWord(SensorState state)
{
    switch (state) {
    case SensorState::dead: return "dead";
    case SensorState::weak: return "weak";
    case SensorState::silent: return "silent";
    case SensorState::fine: return "fine";
    case SensorState::noGames: return "no game with hits";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so that
    // compilers can warn when a new state lacks its word.
    return "";
}

}  // namespace

void appendGameMark(std::string& out, const GameMark& mark, const UserLocale& locale)
{
    out += "game ";
    appendInteger(out, mark.game);
    if (mark.start) {
        out += " at ";
        locale.appendDateTime(out, *mark.start);
    } else {
        out += " (no start time)";
    }
}

// The order of the tests is the ranking, since several verdicts can hold at once: a sensor both
// weak and silent is reported as weak. A pack without games with hits comes first and hides any
// verdict.
SensorState sensorState(const PackSensors& pack, const SensorFindings& sensor)
{
    if (pack.gamesWithHits == 0)
        return SensorState::noGames;
    if (sensor.dead)
        return SensorState::dead;
    if (sensor.weak())
        return SensorState::weak;
    if (sensor.silent)
        return SensorState::silent;
    return SensorState::fine;
}

SensorCounts countSensorStates(const Findings& findings)
{
    SensorCounts counts;
    for (const PackFindings& pack : findings.packs()) {
        for (const SensorFindings& sensor : pack.sensors) {
            switch (sensorState(pack, sensor)) {
            case SensorState::dead: ++counts.dead; break;
            case SensorState::weak: ++counts.weak; break;
            case SensorState::silent: ++counts.silent; break;
            case SensorState::fine: ++counts.fine; break;
            case SensorState::noGames: ++counts.noGames; break;
            }
        }
    }
    return counts;
}

std::string describeSensor(const Findings& findings, const PackFindings& pack,
                           const SensorFindings& sensor, const UserLocale& locale)
{
    std::string text = pack.label;
    text += ", ";
    text += sensor.zone;
    text += ": ";
    text += stateWord(sensorState(pack, sensor));
    text += '.';
    // Without a game with hits there is no silence or last hit to tell, and the state word already
    // says so.
    if (pack.gamesWithHits > 0) {
        if (sensor.silentGames == 0) {
            text += " Hit in its last game with hits";
        } else {
            text += " No hit in its last ";
            appendCount(text, sensor.silentGames, "game", "games");
            text += " with hits, which took ";
            appendCount(text, sensor.silentHits, "hit", "hits");
            text += " on the pack, since ";
            // Relies on silentSince being set whenever silentGames is above 0.
            appendGameMark(text, *sensor.silentSince, locale);
        }
        // Without a last hit, the wording depends on the period: a run with a first day can only
        // speak for the time since then, so "never hit" is kept for a run without one.
        if (sensor.lastHit) {
            text += "; last hit in ";
            appendGameMark(text, *sensor.lastHit, locale);
        } else if (findings.run.firstDay) {
            text += "; no hit since ";
            appendIsoDate(text, *findings.run.firstDay);
        } else {
            text += "; never hit";
        }
        text += '.';
    }
    // Counts games above the threshold, a different base from the games with hits in the sentence
    // before; the two numbers need not match.
    if (pack.gamesAboveThreshold > 0) {
        text += " No hit in ";
        appendInteger(text, sensor.gamesWithoutHit);
        text += " of its ";
        appendCount(text, pack.gamesAboveThreshold, "game", "games");
        text += " above the threshold";
    } else {
        text += " No game above the threshold";
    }
    text += " (";
    appendCount(text, pack.games, "game", "games");
    text += " read).";
    // Both are tested because a pack that is not compared has no share of its own, though its zone
    // may have a median from the others.
    if (sensor.share && sensor.peerShare) {
        text += ' ';
        appendPercent(text, *sensor.share, locale);
        text += " of the pack's hits, where the other packs' median is ";
        appendPercent(text, *sensor.peerShare, locale);
        text += '.';
    }
    if (sensor.faded) {
        text += " Since ";
        appendIsoDate(text, sensor.faded->since);
        text += ": ";
        appendPercent(text, sensor.faded->shareSince, locale);
        text += " of the pack's hits, ";
        appendPercent(text, sensor.faded->shareBefore, locale);
        text += " before.";
    }
    return text;
}

}  // namespace quarnel
