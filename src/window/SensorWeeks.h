// A sensor's weeks for its chart: its share of its pack's hits in each week
// the pack played, beside the zone's median share that week over every pack
// that played it, so that a sensor that fades shows where it left the
// others. Knows nothing of widgets.
#pragma once

#include <chrono>
#include <vector>

#include "report/Findings.h"

namespace quarnel {

struct SensorWeek {
    std::chrono::sys_days monday{};
    // The sensor's hits over its pack's, that week.
    double share = 0;
    // The median of the same zone's share that week over the packs with
    // hits in it (the pack itself included), the mean of the middle two for
    // an even count.
    double zoneMedian = 0;
};

// One entry per week of `pack` with hits (total above 0), in calendar order.
// REQUIRES: `pack` is one of `findings`' packs, `sensor` one of its sensors.
std::vector<SensorWeek> sensorWeeks(const Findings& findings, const PackSensors& pack,
                                    const SensorFindings& sensor);

}  // namespace quarnel
