/*
 * Walks one pack's weeks and, for each with hits, looks the same Monday up in every pack by binary
 * search, so shares are compared by date rather than by position.
 */
#include "SensorWeeks.h"

#include <algorithm>

#include "report/SensorJudgement.h"

namespace quarnel {

namespace {

// Needs a total above 0, which both uses check first; 3 hits of 12 give 0.25.
double shareOf(const WeekHits& week, int column)
{
    return static_cast<double>(week.hits[column]) / static_cast<double>(week.total);
}

}  // namespace

std::vector<SensorWeek> sensorWeeks(const Findings& findings, const PackSensors& pack,
                                    const SensorFindings& sensor)
{
    const int column = sensor.tallyColumn;
    std::vector<SensorWeek> weeks;
    std::vector<double> shares;
    for (const WeekHits& week : pack.weeks) {
        if (week.total <= 0)
            continue;
        shares.clear();
        for (const PackFindings& other : findings.packs()) {
            // Every pack's weeks are in calendar order.
            const auto found = std::ranges::lower_bound(other.weeks, week.monday, {},
                                                        &WeekHits::monday);
            // lower_bound lands on a later week when a pack skipped this one, hence the date
            // check.
            if (found != other.weeks.end() && found->monday == week.monday && found->total > 0)
                shares.push_back(shareOf(*found, column));
        }
        weeks.push_back({week.monday, shareOf(week, column), median(shares)});
    }
    return weeks;
}

}  // namespace quarnel
