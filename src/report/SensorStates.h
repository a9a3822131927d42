// What a view of the findings shows for one sensor: its state, and the
// numbers of the findings in words, for a map of the sensors or any other
// view that needs them; and how many sensors are in each state. Knows
// nothing of widgets.
#pragma once

#include <cstdint>
#include <string>

#include "Findings.h"
#include "scan/UserLocale.h"

namespace quarnel {

enum class SensorState {
    dead,     // no hit for longer than chance allows
    weak,     // far below the zone on the other packs, or below its own past
    silent,   // no hit for longer than usual, not yet dead
    fine,
    noGames,  // its pack had no game with hits
};

SensorState sensorState(const PackSensors& pack, const SensorFindings& sensor);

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

// "1 game", "3 games": `count` and the word for it.
void appendCount(std::string& out, std::int64_t count, const char* one, const char* many);
// "3.3 %": a part of 1 as a percentage in the user's LC_NUMERIC, rounded
// as the summary's percentages are.
void appendPercent(std::string& out, double part, const UserLocale& locale);

// "game 1399 at <date in the user's formats>", or "game 1399 (no start
// time)".
void appendGameMark(std::string& out, const GameMark& mark, const UserLocale& locale);

// The sensor's state and numbers in sentences, in the user's formats:
// "Red  1, laser: silent. No hit in its last 9 games, which took 212 hits on
// the pack, since game 1399 at <date>; last hit in game 1390 at <date>. …"
std::string describeSensor(const Findings& findings, const PackFindings& pack,
                           const SensorFindings& sensor, const UserLocale& locale);

}  // namespace quarnel
