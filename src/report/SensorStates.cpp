#include "SensorStates.h"

#include <cstdint>
#include <string>

#include "Summary.h"
#include "scan/IntegerText.h"

namespace quarnel {

namespace {

void appendGames(std::string& out, std::int32_t count)
{
    appendInteger(out, count);
    out += count == 1 ? " game" : " games";
}

// "3.3 %" in the user's LC_NUMERIC, rounded as the summary's percentages are.
void appendPercent(std::string& out, double part, const UserLocale& locale)
{
    out += percentText(static_cast<long double>(part) * 100.0L, locale.decimalSeparator());
    out += " %";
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

SensorState sensorState(const Findings& findings, const PackFindings& pack,
                        const SensorFindings& sensor)
{
    if (findings.isDead(sensor))
        return SensorState::dead;
    if (sensor.weak)
        return SensorState::weak;
    if (sensor.silentGames > 0)
        return SensorState::silent;
    return pack.gamesAboveThreshold > 0 ? SensorState::fine : SensorState::noGames;
}

SensorCounts countSensorStates(const Findings& findings)
{
    SensorCounts counts;
    for (const PackFindings& pack : findings.packs()) {
        for (const SensorFindings& sensor : pack.sensors) {
            switch (sensorState(findings, pack, sensor)) {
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
    if (pack.gamesAboveThreshold == 0) {
        text += "no game above the threshold";
    } else if (sensor.silentGames == 0) {
        text += "hit in its last game above the threshold";
    } else {
        text += "silent in the last ";
        if (sensor.silentGames == 1)
            text += "game";
        else
            appendGames(text, sensor.silentGames);
        text += " above the threshold, since ";
        appendGameMark(text, *sensor.silentSince, locale);
    }
    if (sensor.lastHit) {
        text += "; last hit in ";
        appendGameMark(text, *sensor.lastHit, locale);
    } else {
        text += "; never hit";
    }
    text += ". ";
    appendGames(text, sensor.gamesWithoutHit);
    text += " without a hit of ";
    appendInteger(text, pack.gamesAboveThreshold);
    text += " above the threshold (";
    appendGames(text, pack.games);
    text += " in all). ";
    text += findings.isDead(sensor) ? "Dead: silent in " : "Dead after ";
    appendGames(text, findings.run.deadAfter);
    text += findings.isDead(sensor) ? " or more in a row." : " in a row.";
    if (sensor.share && sensor.peerShare) {
        text += sensor.weak ? " Weak: " : " ";
        appendPercent(text, *sensor.share, locale);
        text += " of the pack's hits, where the other packs' median is ";
        appendPercent(text, *sensor.peerShare, locale);
        text += ".";
    }
    return text;
}

}  // namespace quarnel
