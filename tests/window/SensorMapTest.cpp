// The sensor map as the operator reads it: one row per pack with games, one
// cell per tested zone with its mark, colour, silent games and tooltip,
// refilled as the findings grow; double-click and Enter name the pack.

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <array>

#include "app/SensorMap.h"
#include "scan/GameWalk.h"

namespace quarnel::testing {

namespace {

constexpr std::array<TestedZone, 2> zones = {{{0, "chest", 1}, {1, "laser", 5}}};

void walk(Findings& findings, int game, std::array<std::int32_t, 2> counts, bool above = true)
{
    findings.gameWalked({game, {2026, 10, 1, 14, 40, 5}, false, counts, counts[0] + counts[1],
                         above});
}

}  // namespace

class SensorMapTest : public QObject {
    Q_OBJECT

private slots:
    void cellsShowStateAndSilentGames()
    {
        Findings findings;
        findings.facts.deadAfter = 2;
        findings.packWalkStarted(0, "Red  1", zones);
        walk(findings, 1, {0, 0});
        walk(findings, 2, {0, 0});
        walk(findings, 3, {1, 0});  // chest hit in the last game, laser never
        findings.packWalkStarted(3, "Red  2", zones);
        walk(findings, 1, {2, 0});  // laser silent once
        findings.packWalkStarted(1, "Blu  1", zones);
        walk(findings, 1, {0, 0}, false);
        const UserLocale locale("C");

        SensorMap map;
        map.showFindings(findings, locale);
        auto* table = map.findChild<QTableWidget*>();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("laser"));
        QCOMPARE(table->verticalHeaderItem(1)->text(), QString("Red  2"));

        const auto expect = [&](int row, int column, SensorState state, const char* text) {
            const QTableWidgetItem* cell = table->item(row, column);
            QVERIFY(cell);
            QCOMPARE(cell->data(Qt::UserRole).toInt(), static_cast<int>(state));
            QCOMPARE(cell->text(), SensorMap::stateMark(state) + " " + text);
        };
        expect(0, 0, SensorState::fine, "0");
        expect(0, 1, SensorState::dead, "3");
        expect(1, 1, SensorState::silent, "1");
        expect(2, 0, SensorState::noGames, "0");
        // Four states, four marks and four colours.
        QSet<QString> marks;
        QSet<QRgb> colours;
        for (const QTableWidgetItem* cell :
             {table->item(0, 0), table->item(0, 1), table->item(1, 1), table->item(2, 0)}) {
            marks << cell->text().left(1);
            colours << cell->background().color().rgb();
        }
        QCOMPARE(marks.size(), 4);
        QCOMPARE(colours.size(), 4);
        QCOMPARE(table->item(0, 1)->toolTip(),
                 QString("Red  1, laser: silent in the last 3 games above the threshold, since "
                         "game 1 at 10/01/26 14:40:05; never hit. 3 games without a hit of 3 "
                         "above the threshold (3 games in all). Dead: silent in 2 games or more "
                         "in a row."));

        // Growing findings refill the map; clear empties it.
        findings.packWalkStarted(4, "Blu  2", zones);
        walk(findings, 9, {1, 1});
        map.showFindings(findings, locale);
        QCOMPARE(table->rowCount(), 4);
        map.clear();
        QCOMPARE(table->rowCount(), 0);
    }

    void doubleClickAndEnterNameThePack()
    {
        Findings findings;
        findings.packWalkStarted(7, "Pack 7", zones);
        walk(findings, 1, {0, 9});
        findings.packWalkStarted(9, "Pack 9", zones);
        walk(findings, 1, {0, 9});
        SensorMap map;
        map.showFindings(findings, UserLocale("C"));
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        auto* table = map.findChild<QTableWidget*>();
        QSignalSpy activated(&map, &SensorMap::packActivated);

        const QRect cell = table->visualItemRect(table->item(1, 1));
        // The view takes a double-click only on the cell that the press chose.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.takeFirst().at(0).toInt(), 9);

        table->setCurrentCell(0, 0);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.takeFirst().at(0).toInt(), 7);
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::SensorMapTest)
#include "SensorMapTest.moc"
