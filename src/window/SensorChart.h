// The chart of one sensor's weeks, under the sensor map: its share of its
// pack's hits per week against the zone's median share that week over the
// packs (SensorWeeks.h), and for a sensor that faded, the day it fell, so
// that a technician sees whether it faded, failed at once, or only had a
// quiet week. Without a sensor it says how to get one.
#pragma once

#include <QWidget>

#include "report/Findings.h"

class QChart;
class QChartView;

namespace quarnel {

class SensorChart : public QWidget {
    Q_OBJECT

public:
    explicit SensorChart(QWidget* parent = nullptr);

    // The weeks of `sensor` of `pack`, one of `findings`' packs.
    void showSensor(const Findings& findings, const PackSensors& pack,
                    const SensorFindings& sensor);
    // No sensor chosen.
    void clear();

    // The series' names, for tests and for the legend of the chart.
    static QString shareName();
    static QString medianName();
    static QString sinceName();

    QChart& chart() const;

private:
    QChartView* view_;
};

}  // namespace quarnel
