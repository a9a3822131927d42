// A sensor's weeks as its chart draws them: its share of its pack's hits in
// each week with hits, against the median of the zone's share that week over
// the packs that had hits in it (the mean of the middle two for an even
// count); games without a start time in no week.

#include <QTest>
#include <array>
#include <chrono>

#include "window/SensorWeeks.h"

namespace quarnel::testing {

namespace {

constexpr std::array<TestedZone, 1> zones = {{{0, "laser", 5}}};
// The pack's other hits, untested, are counter 1.
constexpr std::array<int, 2> counterColumns = {5, 6};

// A game of `laser` hits of `total` in the week of 2026-11-02 + `week`
// weeks, on its Wednesday; without a start time for week -1.
void play(Findings& findings, int game, int week, std::int32_t laser, std::int32_t total)
{
    const std::array<std::int32_t, 2> counts = {laser, total - laser};
    const DateTime start{2026, 11, 4 + 7 * week, 19, 30, 0};
    findings.gameWalked({game, week < 0 ? DateTime::dayZero() : start, week < 0, counts, total,
                         total > 30});
}

std::chrono::sys_days monday(int week)
{
    using namespace std::chrono;
    return sys_days(year(2026) / November / 2) + days(7 * week);
}

}  // namespace

class SensorWeeksTest : public QObject {
    Q_OBJECT

private slots:
    void shareAgainstTheZonesMedianPerWeek()
    {
        Findings findings;
        // Week 0: three packs at 10 %, 30 % and 50 %; week 1: two at 20 %
        // and 40 %, and one without hits; week 2: the first alone, with no
        // hits; week 3: two games of the first.
        findings.packWalkStarted(0, "First", zones, counterColumns);
        play(findings, 1, 0, 1, 10);
        play(findings, 2, 1, 2, 10);
        play(findings, 3, 2, 0, 0);
        play(findings, 4, -1, 9, 10);
        play(findings, 5, 3, 1, 10);
        play(findings, 6, 3, 5, 30);
        findings.packWalkStarted(1, "Second", zones, counterColumns);
        play(findings, 1, 0, 3, 10);
        play(findings, 2, 1, 4, 10);
        findings.packWalkStarted(2, "Third", zones, counterColumns);
        play(findings, 1, 0, 5, 10);
        play(findings, 2, 1, 0, 0);

        const PackFindings& first = findings.packs()[0];
        const std::vector<SensorWeek> weeks = sensorWeeks(findings, first, first.sensors[0]);
        struct Expected {
            int week;
            double share;
            double median;
        };
        const Expected expected[] = {
            {0, 0.1, 0.3},           // odd count: the middle one
            {1, 0.2, 0.3},           // even count: the mean of the middle two
            {3, 6.0 / 40, 6.0 / 40},  // the game without a start time in no week
        };
        QCOMPARE(weeks.size(), std::size(expected));
        for (std::size_t i = 0; i < weeks.size(); ++i) {
            QCOMPARE(weeks[i].monday, monday(expected[i].week));
            QCOMPARE(weeks[i].share, expected[i].share);
            QCOMPARE(weeks[i].zoneMedian, expected[i].median);
        }

        // A pack's week without hits is not in its weeks.
        const PackFindings& third = findings.packs()[2];
        QCOMPARE(sensorWeeks(findings, third, third.sensors[0]).size(), std::size_t(1));
    }
};

}  // namespace quarnel::testing

QTEST_GUILESS_MAIN(quarnel::testing::SensorWeeksTest)
#include "SensorWeeksTest.moc"
