// The digest that closes a text report with --digest: the period and the
// games read, the dead sensors and the weak ones, worst first, and the
// silent ones, in words. Dates are ISO 8601, whatever the locale; the
// percentages take the locale's decimal separator, as the summary's do.
#pragma once

#include <string>
#include <vector>

#include "Findings.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

// Starts with an empty line.
void appendDigest(const Findings& findings, const UserLocale& locale, LineSink& out);

// The digest's first line: "Period: since 2026-12-11; 412 games read.", or
// when no game was read, the newest one in the database ("No game since
// 2026-12-11; the newest, game 4127, started 2026-10-18 21:20."), or that
// it holds none, which only a complete run knows.
std::string periodLine(const Findings& findings);

// For a run that needs a look: no game read, or a dead or weak sensor. Its
// first line and its dead and weak sections, without the empty line before
// them or the sections with nothing in them; true when it wrote any.
bool appendDigestProblems(const Findings& findings, const UserLocale& locale, LineSink& out);

// "Blu  4 front" of each dead sensor, then of each weak one, worst first.
std::vector<std::string> problemSensorNames(const Findings& findings);

// What the digest says of one sensor, on one line: "Blu  4 front: dead since
// game 219 (2026-12-16 15:20): …"; for a silent, fine or idle sensor the same
// kind of line, which the digest itself does not print.
std::string sensorDigestLine(const Findings& findings, const PackFindings& pack,
                             const SensorFindings& sensor, const UserLocale& locale);

// How far below what it should take a weak sensor is, lower being worse: the
// lower of its share over its peers' and its share since over before; 1 for
// a sensor that is not weak. The digest lists weak sensors by it, and so
// does a view that puts the worst first.
double weakness(const SensorFindings& sensor);

}  // namespace quarnel
