// The sensor map as the operator reads it, through its model: one row per
// pack with games, one cell per tested zone with its mark, colour, number
// and words; the worst sensors first until a header is clicked, and back;
// the headline and the legend with the run's numbers; pack labels whole; a
// selected cell keeping its colour; the chart of the current sensor's
// weeks; Copy; Esc and Ctrl+W; double-click and Enter naming the pack. And
// where the map opens beside the main window, as geometry. The findings are
// built by the walk's calls and judged as a run's end judges them.

#include <QAccessible>
#include <QAction>
#include <QChart>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <array>
#include <chrono>

#include "report/FindingsDigest.h"
#include "scan/TestedZone.h"
#include "window/SensorChart.h"
#include "window/SensorMap.h"
#include "window/WindowPlacement.h"

namespace quarnel::testing {

namespace {

constexpr std::array<TestedZone, 2> zones = {{{0, "chest", 1}, {1, "laser", 5}}};
// The pack's other hits, untested, are counter 2.
constexpr std::array<int, 3> counterColumns = {1, 5, 6};
using Counts = std::array<std::int32_t, 3>;

// A run's findings built game by game as the walk builds them, and judged
// as the scans' end judges them.
class Arena {
public:
    explicit Arena(std::int32_t deadAfter = 2)
    {
        findings_.run.deadAfter = deadAfter;
        findings_.run.threshold = 30;
    }

    void pack(int id, const char* label)
    {
        pack_ = id;
        game_ = 0;
        findings_.packWalkStarted(id, label, zones, counterColumns);
    }
    // `count` games of `counts`, the first at `start`, each `daysApart`
    // days after the one before.
    void games(int count, Counts counts, DateTime start = {2026, 10, 1, 14, 40, 5},
               int daysApart = 0)
    {
        using namespace std::chrono;
        for (int i = 0; i < count; ++i) {
            const std::int32_t total = counts[0] + counts[1] + counts[2];
            findings_.gameWalked({++game_, start, false, counts, total, total > 30});
            for (std::size_t counter = 0; counter < counts.size(); ++counter)
                tally_.add(pack_, counterColumns[counter], counts[counter]);
            const year_month_day next{calendarDay(start) + days(daysApart)};
            start.year = static_cast<int>(next.year());
            start.month = static_cast<int>(static_cast<unsigned>(next.month()));
            start.day = static_cast<int>(static_cast<unsigned>(next.day()));
        }
    }
    Findings end()
    {
        findings_.scansEnded(tally_);
        return findings_;
    }

private:
    Findings findings_;
    HitTally tally_;
    int pack_ = 0;
    int game_ = 0;
};

// The Tuesday of the first of the faded pack's eight weeks.
constexpr DateTime fadeStart{2026, 9, 8, 18, 0, 0};

// In the run's order, with a chest and a laser that take 1/7 of a pack's
// hits each on most packs:
//   Fine   both fine
//   Dead2  laser dead: no hit in its last 2 games, 100 hits on the pack
//   Silent laser silent: no hit in its last game, 50 hits, not yet dead
//   WeakA  chest weak: 5.7 % of the pack's hits, 0.4 of its peers'
//   Dead3  chest dead: no hit in its last 3 games
//   WeakB  laser weak: 2.9 %, 0.2 of its peers'
//   Faded  laser faded: 20 % of the pack's hits a week for five weeks, then
//          1.4 % since its sixth game, on 2026-10-13
//   Idle   no game with hits
// `late` adds a pack after them whose sensors never registered a hit.
Findings mixedRun(std::int32_t deadAfter = 2, bool late = false)
{
    const Counts usual = {5, 5, 25};
    Arena arena(deadAfter);
    arena.pack(0, "Fine");
    arena.games(3, usual);
    arena.pack(1, "Dead2");
    arena.games(1, {10, 20, 5});
    arena.games(2, {7, 0, 43});
    arena.pack(2, "Silent");
    arena.games(2, {5, 15, 15});
    arena.games(1, {7, 0, 43});
    arena.pack(3, "WeakA");
    arena.games(10, {2, 5, 28});
    arena.pack(4, "Dead3");
    arena.games(1, {20, 5, 10});
    arena.games(3, {0, 5, 30});
    arena.pack(5, "WeakB");
    arena.games(10, {5, 1, 29});
    arena.pack(6, "Faded");
    arena.games(5, {10, 14, 46}, fadeStart, 7);
    arena.games(3, {10, 1, 59}, {2026, 10, 13, 18, 0, 0}, 7);
    arena.pack(7, "Idle");
    arena.games(1, {0, 0, 0});
    if (late) {
        arena.pack(8, "Late");
        arena.games(2, {0, 0, 35});
    }
    return arena.end();
}

QStringList labelsInOrder(const SensorMap& map)
{
    QStringList labels;
    const SensorMapOrder& order = map.order();
    for (int row = 0; row < order.rowCount(); ++row)
        labels << order.index(row, 0).data().toString();
    return labels;
}

// The row of the pack labelled `label`, in the run's order.
int rowOf(const SensorMapModel& model, const QString& label)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, 0).data().toString() == label)
            return row;
    qFatal("no pack %s on the map", qPrintable(label));
}

void clickHeader(SensorMap& map, int column)
{
    auto* header = map.findChild<QTableView*>()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

QLineSeries* seriesNamed(const SensorMap& map, const QString& start)
{
    for (QAbstractSeries* series : map.chart().chart().series())
        if (series->name().startsWith(start))
            return qobject_cast<QLineSeries*>(series);
    return nullptr;
}

QDate dateOf(qreal axisTime)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(axisTime)).date();
}

}  // namespace

class SensorMapTest : public QObject {
    Q_OBJECT

private:
    const UserLocale locale_{"C"};

private slots:
    // The number a cell shows: the games since the last hit for a dead,
    // silent or fine sensor, the share of the pack's hits for a weak one,
    // the day it fell for a faded one.
    void cellsShowStateNumberAndWords()
    {
        Findings findings = mixedRun();
        SensorMap map(locale_);
        map.showFindings(findings, {RunProgress::Stage::complete, 8});
        const SensorMapModel& model = map.model();
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Pack"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("laser"));
        QCOMPARE(model.index(1, 0).data().toString(), QString("Dead2"));
        QCOMPARE(model.index(1, 0).data(SensorMapModel::PackRole).toInt(), 1);

        struct Case {
            const char* pack;
            int column;
            SensorState state;
            const char* number;
        };
        const Case cases[] = {
            {"Fine", 1, SensorState::fine, "0"},
            {"Dead2", 2, SensorState::dead, "2"},
            {"Dead3", 1, SensorState::dead, "3"},
            {"Silent", 2, SensorState::silent, "1"},
            {"WeakA", 1, SensorState::weak, "5.7 %"},
            {"WeakB", 2, SensorState::weak, "2.9 %"},
            {"Faded", 2, SensorState::weak, "2026-10-13"},
            {"Faded", 1, SensorState::fine, "0"},
            {"Idle", 1, SensorState::noGames, "0"},
        };
        QSet<QString> marks;
        QSet<QRgb> colours;
        for (const Case& c : cases) {
            const QModelIndex cell = model.index(rowOf(model, c.pack), c.column);
            const QString name = QString(c.pack) + " " + QString::number(c.column);
            QVERIFY2(cell.data(SensorMapModel::StateRole).toInt() == static_cast<int>(c.state),
                     qPrintable(name));
            QCOMPARE(cell.data().toString(), SensorMapModel::stateMark(c.state) + " " + c.number);
            QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(),
                     SensorMapModel::stateColour(c.state));
            // A screen reader says what the tooltip shows.
            QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(),
                     cell.data(Qt::ToolTipRole).toString());
            marks << cell.data().toString().left(1);
            colours << cell.data(Qt::BackgroundRole).value<QColor>().rgb();
        }
        QCOMPARE(marks.size(), 5);
        QCOMPARE(colours.size(), 5);

        QCOMPARE(model.index(rowOf(model, "Silent"), 2).data(Qt::ToolTipRole).toString(),
                 QString("Silent, laser: silent. No hit in its last 1 game with hits, which took "
                         "50 hits on the pack, since game 3 at 10/01/26 14:40:05; last hit in game "
                         "2 at 10/01/26 14:40:05. No hit in 1 of its 3 games above the threshold "
                         "(3 games read). 25.0 % of the pack's hits, where the other packs' median "
                         "is 14.3 %."));
        const QString faded = model.index(rowOf(model, "Faded"), 2).data(Qt::ToolTipRole).toString();
        QVERIFY2(faded.endsWith(" Since 2026-10-13: 1.4 % of the pack's hits, 20.0 % before."),
                 qPrintable(faded));
        QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(),
                 QString("Dead2: 3 games above the threshold, 3 games in all"));
    }

    // The screen reader's view of the table: names for the table and the
    // words of each cell.
    void cellsAreNamedByTheirWords()
    {
        SensorMap map(locale_);
        map.showFindings(mixedRun(), {RunProgress::Stage::complete, 8});
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        auto* table = map.findChild<QTableView*>();
        QVERIFY(!table->accessibleName().isEmpty());
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table);
        QVERIFY(view && view->tableInterface());
        QAccessibleInterface* cell = view->tableInterface()->cellAt(0, 1);
        QVERIFY(cell);
        const QModelIndex shown = map.order().index(0, 1);
        QCOMPARE(cell->text(QAccessible::Name), shown.data(Qt::ToolTipRole).toString());
    }

    // Worst first as the digest lists them: dead (the least likely silence
    // first), weak (furthest below what it should take first), silent,
    // fine, no games; a header click sorts by that column, the pack column
    // by the run's order; the button and the context menu go back to worst
    // first, and so does a new run.
    void worstFirstUntilAHeaderIsClicked()
    {
        SensorMap map(locale_);
        map.showFindings(mixedRun(), {RunProgress::Stage::complete, 8});
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        const QStringList worstFirst = {"Dead3", "Dead2", "Faded", "WeakB", "WeakA", "Silent",
                                        "Fine", "Idle"};
        QCOMPARE(labelsInOrder(map), worstFirst);
        auto& button = *map.findChild<QPushButton*>("worstFirstButton");
        auto& action = *map.findChild<QAction*>("worstFirst");
        QVERIFY(button.isVisible());
        QVERIFY(!button.isEnabled() && !action.isEnabled());
        const QSize size = map.sizeHint();
        clickHeader(map, 0);
        QCOMPARE(labelsInOrder(map), (QStringList{"Fine", "Dead2", "Silent", "WeakA", "Dead3",
                                                  "WeakB", "Faded", "Idle"}));
        QVERIFY(button.isEnabled() && action.isEnabled());
        // The sort mark takes no room of its own: the map opens as wide.
        QCOMPARE(map.sizeHint(), size);
        clickHeader(map, 0);
        QCOMPARE(labelsInOrder(map), (QStringList{"Idle", "Faded", "WeakB", "Dead3", "WeakA",
                                                  "Silent", "Dead2", "Fine"}));
        // The laser sensors alone: dead, weak, silent, then fine in the run's order.
        clickHeader(map, 2);
        QCOMPARE(labelsInOrder(map).mid(0, 4), (QStringList{"Dead2", "Faded", "WeakB", "Silent"}));
        QCOMPARE(labelsInOrder(map).last(), QString("Idle"));

        // Rows that arrive keep the order chosen.
        map.showFindings(mixedRun(2, true), {RunProgress::Stage::running, 9});
        QCOMPARE(labelsInOrder(map).mid(0, 2), (QStringList{"Dead2", "Late"}));

        button.click();
        QCOMPARE(labelsInOrder(map).mid(0, 2), (QStringList{"Dead3", "Dead2"}));
        QVERIFY(!map.findChild<QTableView*>()->horizontalHeader()->isSortIndicatorShown());
        QVERIFY(!button.isEnabled());
        clickHeader(map, 0);
        action.trigger();
        QCOMPARE(labelsInOrder(map).front(), QString("Dead3"));

        clickHeader(map, 0);
        map.runStarting(Findings());
        map.showFindings(mixedRun(), {RunProgress::Stage::running, 8});
        QCOMPARE(labelsInOrder(map), worstFirst);
    }

    void headlineSaysWhatTheMapShows_data()
    {
        QTest::addColumn<int>("deadAfter");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("packsStarted");
        QTest::addColumn<QString>("headline");
        using Stage = RunProgress::Stage;
        const QString counts = "2 dead, 3 weak, 1 silent of 16 sensors · threshold 30 · ";
        QTest::newRow("complete") << 2 << int(Stage::complete) << 60
                                  << counts + "dead after 2 games · run complete";
        QTest::newRow("reading") << 2 << int(Stage::running) << 14
                                 << counts + "dead after 2 games · reading pack 14 of 60";
        QTest::newRow("stopped") << 2 << int(Stage::stopped) << 14
                                 << counts + "dead after 2 games · stopped in pack 14 of 60";
        QTest::newRow("failed") << 2 << int(Stage::failed) << 14
                                << counts + "dead after 2 games · ended by an error in pack 14 of 60";
        // Dead after 3: the laser of Dead2 is only silent.
        QTest::newRow("three games")
            << 3 << int(Stage::complete) << 60
            << "1 dead, 3 weak, 2 silent of 16 sensors · threshold 30 · dead after 3 games · run complete";
        // Dead after 1: the silent laser's one game is too few hits to be dead.
        QTest::newRow("one game")
            << 1 << int(Stage::complete) << 60
            << "2 dead, 3 weak, 1 silent of 16 sensors · threshold 30 · dead after 1 game · run complete";
    }

    void headlineSaysWhatTheMapShows()
    {
        QFETCH(int, deadAfter);
        QFETCH(int, stage);
        QFETCH(int, packsStarted);
        QFETCH(QString, headline);
        SensorMap map(locale_);
        const auto* label = map.findChild<QLabel*>("headline");
        QCOMPARE(label->text(), QString("Press Go: the map fills while the run reads the packs."));
        map.showFindings(mixedRun(deadAfter), {RunProgress::Stage(stage), packsStarted});
        QCOMPARE(map.model().headline(), headline);
        QCOMPARE(label->text(), headline);
    }

    void headlineWhileConnecting()
    {
        Findings findings;
        findings.run.threshold = 1;
        SensorMap map(locale_);
        map.runStarting(findings);
        QCOMPARE(map.model().headline(),
                 QString("0 dead, 0 weak, 0 silent of 0 sensors · threshold 1 · dead after 5 "
                         "games · connecting"));
        map.showFindings(findings, {RunProgress::Stage::failed, 0});
        QVERIFY(map.model().headline().endsWith(" · ended by an error while connecting"));
        map.showFindings(findings, {RunProgress::Stage::stopped, 0});
        QVERIFY(map.model().headline().endsWith(" · stopped while connecting"));
        map.clear();
        QCOMPARE(map.model().rowCount(), 0);
        QVERIFY(map.model().headline().startsWith("Press Go"));
    }

    // Every state once, worst first, with the cells' own mark and colour,
    // and its words with the run's numbers in the legend the window shows.
    void legendExplainsEveryMarkAndColour()
    {
        const std::vector<LegendEntry> legend = SensorMapModel::legend(7, 40);
        const SensorState states[] = {SensorState::dead, SensorState::weak, SensorState::silent,
                                      SensorState::fine, SensorState::noGames};
        QCOMPARE(legend.size(), std::size(states));
        QCOMPARE(legend[0].meaning, QString("dead: no hit in 7 games or more, for longer than "
                                            "chance allows"));
        QVERIFY2(legend[1].meaning.startsWith("weak: under 40 % of the zone's share"),
                 qPrintable(legend[1].meaning));
        QVERIFY(SensorMapModel::legend(1, 50)[0].meaning.contains(" 1 game or more"));

        SensorMap map(locale_);
        Findings findings;
        findings.run.deadAfter = 7;
        findings.run.weakBelow = 40;
        map.runStarting(findings);
        const auto* words = map.findChild<QWidget*>("legend");
        QSet<QRgb> colours;
        for (std::size_t i = 0; i < legend.size(); ++i) {
            QCOMPARE(legend[i].state, states[i]);
            QCOMPARE(legend[i].mark, SensorMapModel::stateMark(states[i]));
            QCOMPARE(legend[i].colour, SensorMapModel::stateColour(states[i]));
            colours << legend[i].colour.rgb();
            QVERIFY(words->accessibleDescription().contains(legend[i].mark + " " +
                                                            legend[i].meaning));
            const auto* mark = words->findChild<QLabel*>(
                QStringLiteral("legendMark%1").arg(static_cast<int>(states[i])));
            QVERIFY(mark);
            QCOMPARE(mark->text(), legend[i].mark);
            QVERIFY(mark->styleSheet().contains(legend[i].colour.name()));
        }
        QVERIFY(words->accessibleDescription().endsWith(SensorMapModel::numberMeaning()));
        QCOMPARE(colours.size(), 5);
        // Fine is calm: lighter than every problem's colour.
        for (const SensorState problem : {SensorState::dead, SensorState::weak, SensorState::silent})
            QVERIFY(SensorMapModel::stateColour(SensorState::fine).lightness() >
                    SensorMapModel::stateColour(problem).lightness() + 40);
    }

    // However narrow the map, each mark stays at the left of the first line
    // of its meaning.
    void legendKeepsEachMarkBesideItsMeaning_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("as it opens") << 800;
        QTest::newRow("narrow") << 360;
    }

    void legendKeepsEachMarkBesideItsMeaning()
    {
        QFETCH(int, width);
        SensorMap map(locale_);
        map.showFindings(mixedRun(), {RunProgress::Stage::complete, 8});
        map.resize(width, 700);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        const auto* legend = map.findChild<QWidget*>("legend");
        for (const LegendEntry& entry : SensorMapModel::legend(2, 50)) {
            const int state = static_cast<int>(entry.state);
            const auto* mark = legend->findChild<QLabel*>(QStringLiteral("legendMark%1").arg(state));
            const auto* meaning =
                legend->findChild<QLabel*>(QStringLiteral("legendMeaning%1").arg(state));
            QVERIFY(mark && meaning);
            const QRect markAt = mark->geometry();
            const QRect meaningAt = meaning->geometry();
            QVERIFY2(markAt.right() < meaningAt.left() && markAt.top() >= meaningAt.top() &&
                         markAt.top() < meaningAt.top() + meaning->fontMetrics().height(),
                     qPrintable(entry.meaning));
            // The meaning has the room its lines need.
            QVERIFY(meaningAt.height() >= meaning->heightForWidth(meaningAt.width()));
        }
    }

    // While a run fills the map, the pack column grows with the labels that
    // come, so that none is cut short.
    void packLabelsAreWholeWhileTheMapFills()
    {
        SensorMap map(locale_);
        map.resize(800, 600);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        auto* table = map.findChild<QTableView*>();
        Arena arena;
        arena.pack(0, "Red 1");
        arena.games(1, {5, 5, 25});
        map.runStarting(Findings());
        map.showFindings(arena.end(), {RunProgress::Stage::running, 1});
        const QString longest = "Yellow 15, the spare one";
        arena.pack(1, "Yellow 15, the spare one");
        arena.games(1, {5, 5, 25});
        map.showFindings(arena.end(), {RunProgress::Stage::running, 2});
        QCOMPARE(map.model().rowCount(), 2);
        const QModelIndex cell = map.order().index(map.order().rowCount() - 1, 0);
        QCOMPARE(cell.data().toString(), longest);
        QVERIFY2(table->columnWidth(0) > table->fontMetrics().horizontalAdvance(longest),
                 qPrintable(QString::number(table->columnWidth(0))));
    }

    // Selected, a dead cell is still vermillion inside a dark frame.
    void selectedCellKeepsItsColour()
    {
        SensorMap map(locale_);
        map.showFindings(mixedRun(), {RunProgress::Stage::complete, 8});
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        auto* table = map.findChild<QTableView*>();
        const QModelIndex dead = map.order().index(0, 1);  // Dead3, chest
        QCOMPARE(dead.data(SensorMapModel::StateRole).toInt(), int(SensorState::dead));
        table->setCurrentIndex(dead);
        QVERIFY(table->selectionModel()->isSelected(dead));
        const QRect cell = table->visualRect(dead);
        const QImage image = table->viewport()->grab().toImage();
        const qreal scale = image.devicePixelRatio();
        const auto pixel = [&](QPoint at) { return image.pixelColor(at * scale).rgb(); };
        QCOMPARE(QColor(pixel(QPoint(cell.left() + 5, cell.center().y()))),
                 SensorMapModel::stateColour(SensorState::dead));
        QCOMPARE(QColor(pixel(cell.topLeft() + QPoint(cell.width() / 2, 1))), QColor(Qt::black));
    }

    // The current cell's sensor in the chart: its share per week, the
    // zone's median per week, and for a faded one the day it fell; a pack's
    // label or no cell, none.
    void chartShowsTheCurrentSensorsWeeks()
    {
        SensorMap map(locale_);
        map.showFindings(mixedRun(), {RunProgress::Stage::complete, 8});
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        auto* table = map.findChild<QTableView*>();
        QVERIFY(map.chart().chart().series().isEmpty());

        const SensorMapModel& model = map.model();
        table->setCurrentIndex(map.order().mapFromSource(model.index(rowOf(model, "Faded"), 2)));
        QCOMPARE(map.chart().chart().series().size(), 3);
        QVERIFY(map.chart().chart().title().startsWith("Faded, laser: "));
        QLineSeries* share = seriesNamed(map, SensorChart::shareName());
        QLineSeries* median = seriesNamed(map, SensorChart::medianName());
        QLineSeries* since = seriesNamed(map, "faded since 2026-10-13");
        QVERIFY(share && median && since);
        QCOMPARE(share->count(), 8);
        QCOMPARE(median->count(), 8);
        for (int week = 0; week < 8; ++week) {
            const QPointF point = share->at(week);
            QCOMPARE(dateOf(point.x()), QDate(2026, 9, 7).addDays(7 * week));
            QCOMPARE(point.y(), week < 5 ? 20.0 : 100.0 / 70);
            // The other packs played in the week of 2026-09-28 alone: there
            // the zone's median is theirs.
            QCOMPARE(median->at(week).y(), week == 3 ? 100.0 / 7 : point.y());
        }
        QCOMPARE(since->count(), 2);
        QCOMPARE(dateOf(since->at(0).x()), QDate(2026, 10, 13));
        QCOMPARE(since->at(0).x(), since->at(1).x());

        // A sensor that did not fade has no such line.
        table->setCurrentIndex(map.order().mapFromSource(model.index(rowOf(model, "WeakB"), 2)));
        QCOMPARE(map.chart().chart().series().size(), 2);
        QCOMPARE(seriesNamed(map, SensorChart::shareName())->count(), 1);
        QCOMPARE(seriesNamed(map, SensorChart::shareName())->at(0).y(), 100.0 / 35);
        table->setCurrentIndex(map.order().index(0, 0));
        QVERIFY(map.chart().chart().series().isEmpty());
    }

    // Ctrl+C and the context menu copy the selected sensors as the digest
    // says them, one line each, in the order shown; a pack's label stands
    // for all its sensors.
    void copyGivesTheSelectedSensorsDigestLines()
    {
        SensorMap map(locale_);
        const Findings findings = mixedRun();
        map.showFindings(findings, {RunProgress::Stage::complete, 8});
        map.show();
        QVERIFY(QTest::qWaitForWindowActive(&map));
        auto* table = map.findChild<QTableView*>();
        const auto lineOf = [&](int pack, int zone) {
            const PackFindings& found = findings.packs()[pack];
            return QString::fromStdString(
                sensorDigestLine(findings, found, found.sensors[zone], locale_));
        };
        // Shown: Dead3 first, Faded third, WeakB fourth.
        QItemSelectionModel& selection = *table->selectionModel();
        selection.select(map.order().index(3, 2), QItemSelectionModel::Select);
        selection.select(map.order().index(0, 1), QItemSelectionModel::Select);
        selection.select(map.order().index(2, 0), QItemSelectionModel::Select);
        const QString expected = lineOf(4, 0) + "\n" + lineOf(6, 0) + "\n" + lineOf(6, 1) + "\n" +
                                 lineOf(5, 1) + "\n";
        QVERIFY2(expected.startsWith("Dead3 chest: dead since game 2 (2026-10-01 14:40): "),
                 qPrintable(expected));
        QVERIFY2(lineOf(6, 1).endsWith("; since 2026-10-13: 1.4 % of the pack's hits, 20.0 % "
                                       "before (3 of 210 hits since)."),
                 qPrintable(lineOf(6, 1)));

        QGuiApplication::clipboard()->clear();
        table->setFocus();
        QTest::keySequence(table, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);

        QGuiApplication::clipboard()->clear();
        auto* copy = map.findChild<QAction*>("copyFindings");
        QVERIFY(copy && table->actions().contains(copy));
        QCOMPARE(table->contextMenuPolicy(), Qt::ActionsContextMenu);
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    void escapeAndControlWClose()
    {
        SensorMap map(locale_);
        for (const QKeySequence& keys :
             {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
            map.show();
            QVERIFY(QTest::qWaitForWindowActive(&map));
            QTest::keySequence(map.findChild<QTableView*>(), keys);
            QVERIFY2(!map.isVisible(), qPrintable(keys.toString()));
        }
    }

    void doubleClickAndEnterNameThePack()
    {
        Arena arena;
        arena.pack(7, "Pack 7");
        arena.games(1, {0, 9, 0});
        arena.pack(9, "Pack 9");
        arena.games(1, {0, 9, 0});
        SensorMap map(locale_);
        map.showFindings(arena.end(), {RunProgress::Stage::complete, 10});
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        auto* table = map.findChild<QTableView*>();
        QSignalSpy activated(&map, &SensorMap::packActivated);

        const QRect cell = table->visualRect(map.order().index(1, 2));
        // The view takes a double-click only on the cell that the press chose.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.takeFirst().at(0).toInt(), 9);

        table->setCurrentIndex(map.order().index(0, 1));
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.takeFirst().at(0).toInt(), 7);
    }

    // The main window at its first place (1016×639 with the usual frame),
    // the map's frame 440×1200 wanted, at least 440×300.
    void mapOpensBesideTheMainWindow_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        // Beside it on the right, as tall as the screen allows.
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QRect(1472, 0, 440, 1080);
        QTest::newRow("1920x1080 with a panel")
            << QRect(0, 32, 1920, 1048) << QRect(1472, 32, 440, 1048);
        // No room beside it: over its pane at the right edge, below its controls.
        QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << QRect(926, 181, 440, 587);
        QTest::newRow("1024x600") << QRect(0, 0, 1024, 600) << QRect(584, 134, 440, 466);
    }

    void mapOpensBesideTheMainWindow()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        const QRect host = firstFrameGeometry(QSize(1016, 639), QSize(521, 176), usualFrame,
                                              available);
        const QRect controls(host.topLeft(), QSize(host.width(), usualFrame.top() + 104));
        const QRect map = besideFrameGeometry(QSize(440, 1200), QSize(440, 300), host, controls,
                                              available);
        QCOMPARE(map, placed);
        QVERIFY(available.contains(map));
        QVERIFY(!map.intersects(controls));
    }

    // Host moved about: the side that has room, else the one it covers least.
    void mapTakesTheSideWithRoom_data()
    {
        QTest::addColumn<QRect>("host");
        QTest::addColumn<QRect>("placed");
        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("room on the left only") << QRect(1000, 100, 920, 600) << QRect(560, 100, 440, 900);
        QTest::newRow("room below only") << QRect(0, 0, 1920, 150) << QRect(0, 150, 440, 900);
        QTest::newRow("room above only") << QRect(0, 930, 1920, 150) << QRect(0, 30, 440, 900);
        // Narrower room right than wanted, none left: the map shrinks to the room.
        QTest::newRow("narrow room") << QRect(0, 0, 1500, 600) << QRect(1500, 0, 420, 900);
        // No room: over the left of a host that leaves a strip at the left.
        QTest::newRow("covers least on the left")
            << QRect(100, 0, 1820, 1080) << QRect(0, 134, 440, 900);
    }

    void mapTakesTheSideWithRoom()
    {
        QFETCH(QRect, host);
        QFETCH(QRect, placed);
        const QRect controls(host.topLeft(), QSize(host.width(), 134));
        QCOMPARE(besideFrameGeometry(QSize(440, 900), QSize(400, 300), host, controls,
                                     QRect(0, 0, 1920, 1080)),
                 placed);
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::SensorMapTest)
#include "SensorMapTest.moc"
