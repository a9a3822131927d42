// What a view of the findings shows for one sensor: its state, and the
// numbers of the findings in words, for a map of the sensors or any other
// view that needs them; and how many sensors are in each state. Knows
// nothing of widgets.
#pragma once

#include <string>

#include "Findings.h"
#include "scan/UserLocale.h"

namespace quarnel {

enum class SensorState {
    dead,       // silent in at least dead-after games in a row
    weak,       // far fewer hits than the same zone's median over the packs
    silent,     // silent in its last game(s), not yet dead
    fine,       // hit in the last game above the threshold, or later
    noGames,    // its pack had no game above the threshold
};

SensorState sensorState(const Findings& findings, const PackFindings& pack,
                        const SensorFindings& sensor);

// How many sensors of a run's findings are in each state: the one count that
// the window's status, the sensor map's headline, the digest and
// quarnel-report's exit status under --check all read.
struct SensorCounts {
    int dead = 0;
    int weak = 0;
    int silent = 0;
    int fine = 0;
    int noGames = 0;

    int total() const { return dead + weak + silent + fine + noGames; }
};

SensorCounts countSensorStates(const Findings& findings);

// "game 1399 at <date in the user's formats>", or "game 1399 (no start
// time)".
void appendGameMark(std::string& out, const GameMark& mark, const UserLocale& locale);

// "Red  1, laser: silent in the last 9 games above the threshold, since game
// 1399 at <date>; never hit. 9 games without a hit of 180 above the
// threshold (212 games). Dead after 5 silent games."
std::string describeSensor(const Findings& findings, const PackFindings& pack,
                           const SensorFindings& sensor, const UserLocale& locale);

}  // namespace quarnel
