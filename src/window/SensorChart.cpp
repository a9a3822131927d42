/*
 * Draws one sensor's weekly share of its pack's hits against the median of its zone, as
 * percentages over dates. Each selection starts from an emptied chart: the series are built from
 * the sensor's weeks, the ranges are derived from them, and the axes are attached last. A sensor
 * marked as faded also gets a vertical line at that date, which can widen the time range. Without
 * weeks to show, the title alone says so, and the view's accessible name follows the title.
 */
#include "SensorChart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <string>

#include "SensorMapModel.h"
#include "SensorWeeks.h"

namespace quarnel {

namespace {

// A day as the axis reads it: its start in local time, which the axis
// shows as that same date.
qreal axisTime(std::chrono::sys_days day)
{
    // Counting calendar days and then taking the local start of day stays right across clock
    // changes, where a day does not last 24 hours.
    const QDate date = QDate(1970, 1, 1).addDays(day.time_since_epoch().count());
    return static_cast<qreal>(date.startOfDay().toMSecsSinceEpoch());
}

QString isoDate(std::chrono::sys_days day)
{
    std::string text;
    appendIsoDate(text, day);
    return QString::fromStdString(text);
}

QLineSeries* lineSeries(const QString& name, const QColor& colour, Qt::PenStyle style)
{
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour, 2);
    pen.setStyle(style);
    series->setPen(pen);
    return series;
}

}  // namespace

SensorChart::SensorChart(QWidget* parent) : QWidget(parent), view_(new QChartView(this))
{
    view_->setObjectName(QStringLiteral("sensorChart"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumHeight(180);
    QChart& chart = *view_->chart();
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.setLocalizeNumbers(true);
    chart.setMargins(QMargins(4, 4, 4, 4));
    chart.legend()->setAlignment(Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    clear();
}

QString SensorChart::shareName()
{
    return tr("its share of the pack's hits");
}

QString SensorChart::medianName()
{
    return tr("the zone's median over the packs");
}

QString SensorChart::sinceName()
{
    // The placeholder is left open here; showSensor() fills it with the ISO date.
    return tr("faded since %1");
}

QChart& SensorChart::chart() const
{
    return *view_->chart();
}

void SensorChart::clear()
{
    QChart& chart = this->chart();
    chart.removeAllSeries();
    // removeAllSeries() deletes the series, but removeAxis() hands the axis back to the caller, so
    // it has to be deleted here.
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    chart.setTitle(tr("Select a sensor to see its weeks."));
    view_->setAccessibleName(chart.title());
}

void SensorChart::showSensor(const Findings& findings, const PackSensors& pack,
                             const SensorFindings& sensor)
{
    // Comes before the check for weeks, so that a sensor without any does not leave the previous
    // sensor's lines under its title.
    clear();
    QChart& chart = this->chart();
    const QString name = QString::fromStdString(pack.label) + QStringLiteral(", ") +
                         QString::fromUtf8(sensor.zone.data(), static_cast<qsizetype>(sensor.zone.size()));
    const std::vector<SensorWeek> weeks = sensorWeeks(findings, pack, sensor);
    if (weeks.empty()) {
        chart.setTitle(tr("%1: no week with hits and a start time.").arg(name));
        view_->setAccessibleName(chart.title());
        return;
    }
    chart.setTitle(tr("%1: share of the pack's hits per week").arg(name));
    view_->setAccessibleName(chart.title());

    QLineSeries* share = lineSeries(shareName(), QColor(0x00, 0x72, 0xB2), Qt::SolidLine);
    share->setPointsVisible(true);
    QLineSeries* median = lineSeries(medianName(), QColor(0x60, 0x60, 0x60), Qt::DashLine);
    double top = 0;
    for (const SensorWeek& week : weeks) {
        const qreal x = axisTime(week.monday);
        share->append(x, 100 * week.share);
        median->append(x, 100 * week.zoneMedian);
        top = std::max({top, 100 * week.share, 100 * week.zoneMedian});
    }
    // Leaves 15 % of room above the highest point and keeps the range from collapsing when the
    // shares are tiny or zero: a peak of 40 gives 46, a peak of 0.5 gives 1.
    top = std::max(1.0, top * 1.15);
    // Added first, so the median is drawn beneath the sensor's own line where they cross.
    chart.addSeries(median);
    chart.addSeries(share);

    qreal first = axisTime(weeks.front().monday);
    qreal last = axisTime(weeks.back().monday);
    if (sensor.faded) {
        // A line from the bottom to the top on the day it fell.
        QLineSeries* since = lineSeries(sinceName().arg(isoDate(sensor.faded->since)),
                                        SensorMapModel::stateColour(SensorState::dead),
                                        Qt::DotLine);
        // This day need not be one of the weeks' Mondays and may lie outside them, hence the
        // widening of the range below.
        const qreal x = axisTime(sensor.faded->since);
        since->append(x, 0);
        since->append(x, top);
        chart.addSeries(since);
        first = std::min(first, x);
        last = std::max(last, x);
    }
    // A single week in the middle of a week either side.
    if (last - first < 1) {
        // Seven days in milliseconds on each side; a range of zero width would give the axis
        // nothing to spread over.
        first -= 7 * 86'400'000.0;
        last += 7 * 86'400'000.0;
    }

    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("yyyy-MM-dd"));
    time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(first)),
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last)));
    // One tick per week within 2 to 6: one week gives 2, four give 4, ten give 6, so the date
    // labels do not crowd.
    time->setTickCount(std::clamp(static_cast<int>(weeks.size()), 2, 6));
    auto* percent = new QValueAxis;
    percent->setRange(0, top);
    // Round steps: 0 %, 5 %, 10 %, … rather than fifths of the top.
    percent->applyNiceNumbers();
    percent->setLabelFormat(QStringLiteral("%.1f %"));
    chart.addAxis(time, Qt::AlignBottom);
    chart.addAxis(percent, Qt::AlignLeft);
    // Series and axes must both belong to the chart before they can be attached; attaching ties
    // the points to the ranges set above.
    for (QAbstractSeries* series : chart.series()) {
        series->attachAxis(time);
        series->attachAxis(percent);
    }
}

}  // namespace quarnel
