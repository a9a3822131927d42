// The sensor map as the operator reads it, through its model: one row per
// pack with games, one cell per tested zone with its mark, colour, silent
// games and words; the worst sensors first until a header is clicked; the
// headline and the legend; a selected cell keeping its colour; Esc and
// Ctrl+W; double-click and Enter naming the pack. And where the map opens
// beside the main window, as geometry.

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <array>

#include "scan/TestedZone.h"
#include "window/SensorMap.h"
#include "window/WindowPlacement.h"

namespace quarnel::testing {

namespace {

constexpr std::array<TestedZone, 2> zones = {{{0, "chest", 1}, {1, "laser", 5}}};

void walk(Findings& findings, int game, std::array<std::int32_t, 2> counts, bool above = true)
{
    findings.gameWalked({game, {2026, 10, 1, 14, 40, 5}, false, counts, counts[0] + counts[1],
                         above});
}

// The weak rule's outcome, set by hand: the rule itself is the findings'.
void markWeak(Findings& findings, int packIndex, int zone, double share, double peerShare)
{
    auto& packs = const_cast<std::vector<PackFindings>&>(findings.packs());
    SensorFindings& sensor = packs[packIndex].sensors[zone];
    sensor.share = share;
    sensor.peerShare = peerShare;
    sensor.weak = true;
}

// Dead after 2. In the run's order:
//   Fine   chest fine, laser fine
//   Dead2  laser dead (2 silent)
//   Silent laser silent once
//   WeakA  chest weak at 0.4 of its peers
//   Dead3  chest dead (3 silent)
//   WeakB  laser weak at 0.1 of its peers
//   Idle   no game above the threshold
Findings mixedRun()
{
    Findings findings;
    findings.run.deadAfter = 2;
    findings.run.threshold = 30;
    findings.packWalkStarted(0, "Fine", zones);
    walk(findings, 1, {1, 1});
    findings.packWalkStarted(1, "Dead2", zones);
    walk(findings, 1, {1, 0});
    walk(findings, 2, {1, 0});
    findings.packWalkStarted(2, "Silent", zones);
    walk(findings, 1, {1, 1});
    walk(findings, 2, {1, 0});
    findings.packWalkStarted(3, "WeakA", zones);
    walk(findings, 1, {1, 1});
    findings.packWalkStarted(4, "Dead3", zones);
    walk(findings, 1, {0, 1});
    walk(findings, 2, {0, 1});
    walk(findings, 3, {0, 1});
    findings.packWalkStarted(5, "WeakB", zones);
    walk(findings, 1, {1, 1});
    findings.packWalkStarted(6, "Idle", zones);
    walk(findings, 1, {0, 0}, false);
    markWeak(findings, 3, 0, 0.06, 0.15);
    markWeak(findings, 5, 1, 0.015, 0.15);
    return findings;
}

QStringList labelsInOrder(const SensorMap& map)
{
    QStringList labels;
    const SensorMapOrder& order = map.order();
    for (int row = 0; row < order.rowCount(); ++row)
        labels << order.index(row, 0).data().toString();
    return labels;
}

void clickHeader(SensorMap& map, int column)
{
    auto* header = map.findChild<QTableView*>()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

class SensorMapTest : public QObject {
    Q_OBJECT

private:
    const UserLocale locale_{"C"};

private slots:
    void cellsShowStateSilentGamesAndWords()
    {
        Findings findings = mixedRun();
        SensorMap map(locale_);
        map.showFindings(findings, {RunProgress::Stage::complete, 7});
        const SensorMapModel& model = map.model();
        QCOMPARE(model.rowCount(), 7);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Pack"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("laser"));
        QCOMPARE(model.index(1, 0).data().toString(), QString("Dead2"));
        QCOMPARE(model.index(1, 0).data(SensorMapModel::PackRole).toInt(), 1);

        struct Case {
            int row;
            int column;
            SensorState state;
            const char* text;
        };
        const Case cases[] = {
            {0, 1, SensorState::fine, "0"},   {1, 2, SensorState::dead, "2"},
            {2, 2, SensorState::silent, "1"}, {3, 1, SensorState::weak, "0"},
            {6, 1, SensorState::noGames, "0"},
        };
        QSet<QString> marks;
        QSet<QRgb> colours;
        for (const Case& c : cases) {
            const QModelIndex cell = model.index(c.row, c.column);
            QCOMPARE(cell.data(SensorMapModel::StateRole).toInt(), static_cast<int>(c.state));
            QCOMPARE(cell.data().toString(), SensorMapModel::stateMark(c.state) + " " + c.text);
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

        QCOMPARE(model.index(2, 2).data(Qt::ToolTipRole).toString(),
                 QString("Silent, laser: silent in the last game above the threshold, since game "
                         "2 at 10/01/26 14:40:05; last hit in game 1 at 10/01/26 14:40:05. 1 game "
                         "without a hit of 2 above the threshold (2 games in all). Dead after 2 "
                         "games in a row."));
        QCOMPARE(model.index(4, 1).data(Qt::ToolTipRole).toString(),
                 QString("Dead3, chest: silent in the last 3 games above the threshold, since game "
                         "1 at 10/01/26 14:40:05; never hit. 3 games without a hit of 3 above the "
                         "threshold (3 games in all). Dead: silent in 2 games or more in a row."));
        QVERIFY2(model.index(3, 1).data(Qt::ToolTipRole).toString().endsWith(
                     " Weak: 6.0 % of the pack's hits, where the other packs' median is 15.0 %."),
                 qPrintable(model.index(3, 1).data(Qt::ToolTipRole).toString()));
        QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(),
                 QString("Dead2: 2 games above the threshold, 2 games in all"));
    }

    // The screen reader's view of the table: names for the table and the
    // words of each cell.
    void cellsAreNamedByTheirWords()
    {
        SensorMap map(locale_);
        map.showFindings(mixedRun(), {RunProgress::Stage::complete, 7});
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

    // Worst first: dead (most silent games first), weak (lowest share of
    // its peers' first), silent, fine, no games; a header click sorts by
    // that column, the pack column by the run's order; a new run starts
    // worst first again.
    void worstFirstUntilAHeaderIsClicked()
    {
        SensorMap map(locale_);
        map.showFindings(mixedRun(), {RunProgress::Stage::complete, 7});
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QCOMPARE(labelsInOrder(map), (QStringList{"Dead3", "Dead2", "WeakB", "WeakA", "Silent",
                                                  "Fine", "Idle"}));
        clickHeader(map, 0);
        QCOMPARE(labelsInOrder(map), (QStringList{"Fine", "Dead2", "Silent", "WeakA", "Dead3",
                                                  "WeakB", "Idle"}));
        clickHeader(map, 0);
        QCOMPARE(labelsInOrder(map), (QStringList{"Idle", "WeakB", "Dead3", "WeakA", "Silent",
                                                  "Dead2", "Fine"}));
        // The laser sensors alone: dead, weak, silent, then fine in the run's order.
        clickHeader(map, 2);
        QCOMPARE(labelsInOrder(map).mid(0, 3), (QStringList{"Dead2", "WeakB", "Silent"}));
        QCOMPARE(labelsInOrder(map).last(), QString("Idle"));

        // Rows that arrive keep the order chosen.
        Findings grown = mixedRun();
        grown.packWalkStarted(7, "Late", zones);
        walk(grown, 1, {0, 0});
        walk(grown, 2, {0, 0});
        map.showFindings(grown, {RunProgress::Stage::running, 8});
        QCOMPARE(labelsInOrder(map).mid(0, 2), (QStringList{"Dead2", "Late"}));

        map.runStarting(Findings());
        map.showFindings(mixedRun(), {RunProgress::Stage::running, 7});
        QCOMPARE(labelsInOrder(map).front(), QString("Dead3"));
    }

    void headlineSaysWhatTheMapShows_data()
    {
        QTest::addColumn<int>("deadAfter");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("packsStarted");
        QTest::addColumn<QString>("headline");
        using Stage = RunProgress::Stage;
        const QString counts = "2 dead, 2 weak, 1 silent of 14 sensors · threshold 30 · ";
        QTest::newRow("complete") << 2 << int(Stage::complete) << 60
                                  << counts + "dead after 2 games · run complete";
        QTest::newRow("reading") << 2 << int(Stage::running) << 14
                                 << counts + "dead after 2 games · reading pack 14 of 60";
        QTest::newRow("stopped") << 2 << int(Stage::stopped) << 14
                                 << counts + "dead after 2 games · stopped in pack 14 of 60";
        QTest::newRow("failed") << 2 << int(Stage::failed) << 14
                                << counts + "dead after 2 games · ended by an error in pack 14 of 60";
        // Dead after 1: the silent sensor is dead too.
        QTest::newRow("one game")
            << 1 << int(Stage::complete) << 60
            << "3 dead, 2 weak, 0 silent of 14 sensors · threshold 30 · dead after 1 game · run complete";
    }

    void headlineSaysWhatTheMapShows()
    {
        QFETCH(int, deadAfter);
        QFETCH(int, stage);
        QFETCH(int, packsStarted);
        QFETCH(QString, headline);
        Findings findings = mixedRun();
        findings.run.deadAfter = deadAfter;
        SensorMap map(locale_);
        const auto* label = map.findChild<QLabel*>("headline");
        QCOMPARE(label->text(), QString("Press Go: the map fills while the run reads the packs."));
        map.showFindings(findings, {RunProgress::Stage(stage), packsStarted});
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
    // and its words in the legend the window shows.
    void legendExplainsEveryMarkAndColour()
    {
        const std::vector<LegendEntry>& legend = SensorMapModel::legend();
        const SensorState states[] = {SensorState::dead, SensorState::weak, SensorState::silent,
                                      SensorState::fine, SensorState::noGames};
        QCOMPARE(legend.size(), std::size(states));
        SensorMap map(locale_);
        const auto* label = map.findChild<QLabel*>("legend");
        QSet<QRgb> colours;
        for (std::size_t i = 0; i < legend.size(); ++i) {
            QCOMPARE(legend[i].state, states[i]);
            QCOMPARE(legend[i].mark, SensorMapModel::stateMark(states[i]));
            QCOMPARE(legend[i].colour, SensorMapModel::stateColour(states[i]));
            colours << legend[i].colour.rgb();
            QVERIFY(label->accessibleDescription().contains(legend[i].mark + " " +
                                                            legend[i].meaning));
            QVERIFY(label->text().contains(legend[i].colour.name()));
        }
        QCOMPARE(colours.size(), 5);
        // Fine is calm: lighter than every problem's colour.
        for (const SensorState problem : {SensorState::dead, SensorState::weak, SensorState::silent})
            QVERIFY(SensorMapModel::stateColour(SensorState::fine).lightness() >
                    SensorMapModel::stateColour(problem).lightness() + 40);
    }

    // Selected, a dead cell is still vermillion inside a dark frame.
    void selectedCellKeepsItsColour()
    {
        SensorMap map(locale_);
        map.showFindings(mixedRun(), {RunProgress::Stage::complete, 7});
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
        Findings findings;
        findings.packWalkStarted(7, "Pack 7", zones);
        walk(findings, 1, {0, 9});
        findings.packWalkStarted(9, "Pack 9", zones);
        walk(findings, 1, {0, 9});
        SensorMap map(locale_);
        map.showFindings(findings, {RunProgress::Stage::complete, 10});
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
