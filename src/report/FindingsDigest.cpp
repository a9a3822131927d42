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

// The weak sensors of the digest, worst first; nothing when none is.
void appendWeakDigest(const Findings& findings, const SensorCounts& counts,
                      const UserLocale& locale, LineSink& out)
{
    struct Weak {
        const PackFindings* pack;
        const SensorFindings* sensor;
        double ratio;  // of the share to the peers'
    };
    std::vector<Weak> weak;
    for (const PackFindings& pack : findings.packs()) {
        for (const SensorFindings& sensor : pack.sensors) {
            if (sensor.weak)
                weak.push_back({&pack, &sensor, *sensor.share / *sensor.peerShare});
        }
    }
    if (weak.empty())
        return;
    // Ties keep the run's order.
    std::ranges::stable_sort(weak, [](const Weak& a, const Weak& b) { return a.ratio < b.ratio; });

    const std::string& separator = locale.decimalSeparator();
    std::string line = "Weak sensors (below ";
    appendInteger(line, findings.run.weakBelow);
    line += "% of the zone's median share over the packs, beyond chance): ";
    appendInteger(line, static_cast<std::int32_t>(weak.size()));
    out.appendLine(line);
    for (const Weak& entry : weak) {
        const SensorFindings& sensor = *entry.sensor;
        const std::int32_t hits = entry.pack->hits[sensor.tallyColumn];
        line = entry.pack->label;
        line += ": ";
        line += sensor.zone;
        line += ' ';
        // As the summary's percentages table writes the same share.
        line += percentText(static_cast<long double>(hits) * 100.0L /
                                static_cast<long double>(entry.pack->total),
                            separator);
        line += "% of the pack's hits, the packs' median ";
        line += percentText(static_cast<long double>(*sensor.peerShare) * 100.0L, separator);
        line += "% (";
        appendInteger(line, hits);
        line += " of ";
        line += std::to_string(entry.pack->total);
        line += " hits).";
        out.appendLine(line);
    }
    const int others = counts.total() - counts.dead - counts.weak;
    line = "No other sensor is weak (";
    appendInteger(line, others);
    line += others == 1 ? " sensor" : " sensors";
    line += ").";
    out.appendLine(line);
}

}  // namespace

void appendDigest(const Findings& findings, const UserLocale& locale, LineSink& out)
{
    struct Dead {
        const PackFindings* pack;
        const SensorFindings* sensor;
    };
    std::vector<Dead> dead;
    for (const PackFindings& pack : findings.packs()) {
        for (const SensorFindings& sensor : pack.sensors) {
            if (findings.isDead(sensor))
                dead.push_back({&pack, &sensor});
        }
    }
    // Ties keep the run's order.
    std::ranges::stable_sort(dead, [](const Dead& a, const Dead& b) {
        return a.sensor->silentGames > b.sensor->silentGames;
    });

    const std::int32_t deadAfter = findings.run.deadAfter;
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
    const SensorCounts counts = countSensorStates(findings);
    const int others = counts.total() - counts.dead;
    line += " in a row (";
    appendInteger(line, others);
    line += others == 1 ? " sensor" : " sensors";
    line += ").";
    out.appendLine(line);
    appendWeakDigest(findings, counts, locale, out);
}

}  // namespace quarnel
