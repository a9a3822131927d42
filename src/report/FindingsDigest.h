// The digest that closes a text report with --digest: the dead sensors and
// the weak ones, worst first, in words and in the user's own formats.
#pragma once

#include "Findings.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

// The dead sensors, worst first, and one line on the others; then the weak
// ones, worst first, and one line on the others, when any is weak. Starts
// with an empty line.
void appendDigest(const Findings& findings, const UserLocale& locale, LineSink& out);

}  // namespace quarnel
