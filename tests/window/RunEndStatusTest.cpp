// The window's words for a run's end, from the run's outcome alone: the text
// right of Stop, and where the sensor map says the run ended, for every way
// a run ends.

#include <QTest>
#include <optional>

#include "base/Error.h"
#include "report/SensorStates.h"
#include "run/RunOutcome.h"
#include "window/RunEndStatus.h"
#include "window/SensorMapModel.h"

namespace quarnel::testing {

// Each data row is turned into one RunOutcome, which is handed to both runEndStatus and
// runEndProgress, so the sentence and the sensor map are checked against the same facts. Packs in
// the outcome count from 0, with -1 for none, while the sentence and the map's pack count from 1:
// a stop in pack 2 reads "pack 3 of 60" and gives 3 for the map.
class RunEndStatusTest : public QObject {
    Q_OBJECT

private slots:
    void endOfRunInWords_data()
    {
        QTest::addColumn<int>("stoppedInPack");  // -2: no stop taken
        QTest::addColumn<int>("lastPackRead");
        // Differs from lastPackRead when a pack's query has begun but no row of it has come: 1 and
        // 2 mean that packs 1 to 2 were read and pack 3 was in progress.
        QTest::addColumn<int>("packInProgress");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("endedNow");
        QTest::addColumn<int>("dead");
        QTest::addColumn<int>("weak");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("mapStage");
        QTest::addColumn<int>("mapPack");
        using Stage = RunProgress::Stage;
        // Stages travel as int, so that the enum need not be made known to Qt's meta type system
        // for a data column.
        const int complete = int(Stage::complete);
        const int stopped = int(Stage::stopped);
        const int failed = int(Stage::failed);
        QTest::newRow("complete, none dead or weak")
            << -2 << 59 << 59 << false << false << 0 << 0
            << "Finished: 60 packs, no dead or weak sensor" << complete << 60;
        QTest::newRow("complete, one dead") << -2 << 59 << 59 << false << false << 1 << 0
                                            << "Finished: 60 packs, 1 dead sensor" << complete
                                            << 60;
        // The noun is written once, after the first count given: "3 dead sensors, 2 weak", but "4
        // weak sensors" when none is dead. It is singular for a count of one.
        QTest::newRow("complete, dead and weak")
            << -2 << 59 << 59 << false << false << 3 << 2
            << "Finished: 60 packs, 3 dead sensors, 2 weak" << complete << 60;
        QTest::newRow("complete, one weak") << -2 << 59 << 59 << false << false << 0 << 1
                                            << "Finished: 60 packs, 1 weak sensor" << complete
                                            << 60;
        QTest::newRow("complete, weak only") << -2 << 59 << 59 << false << false << 0 << 4
                                             << "Finished: 60 packs, 4 weak sensors" << complete
                                             << 60;
        // An end asked for after the last row changes nothing.
        QTest::newRow("complete before the end came")
            << -2 << 59 << 59 << false << true << 0 << 0
            << "Finished: 60 packs, no dead or weak sensor" << complete << 60;
        // The stop decides the pack: packInProgress is 59 here and must not show. The dead sensor
        // is not mentioned either, as counts belong to a complete run's text.
        QTest::newRow("stopped in pack 3") << 2 << 2 << 59 << false << false << 1 << 0
                                           << "Stopped in pack 3 of 60" << stopped << 3;
        QTest::newRow("stopped while connecting")
            << -1 << -1 << 59 << false << false << 0 << 0
            << "Stopped while connecting: nothing was read" << stopped << 0;
        // A second Stop: the query in flight failed before its first row.
        QTest::newRow("ended now before pack 3's first row")
            << -2 << 1 << 2 << true << true << 0 << 0
            << "Stopped in pack 3 of 60: the summary covers packs 1 to 2" << stopped << 3;
        // Pack 1 was in progress, so it is named and the map gets 1, yet with lastPackRead at -1
        // there is nothing for a summary to cover.
        QTest::newRow("ended now in pack 1 before its first row")
            << -2 << -1 << 0 << true << true << 0 << 0
            << "Stopped in pack 1 of 60: nothing was read" << stopped << 1;
        QTest::newRow("ended now while connecting")
            << -2 << -1 << -1 << true << true << 0 << 0
            << "Stopped while connecting: nothing was read" << stopped << 0;
        // Differs from the row before only in endedNow. The same error counts as a stop when the
        // operator ended the run, and as a failure otherwise.
        QTest::newRow("error while connecting")
            << -2 << -1 << -1 << true << false << 0 << 0
            << "Ended by an error while connecting: nothing was read" << failed << 0;
        // Pack 4 is both the last one read and the one in progress, so the summary's range
        // includes it although the error came there.
        QTest::newRow("error in pack 4") << -2 << 3 << 3 << true << false << 0 << 0
                                         << "Ended by an error in pack 4 of 60: the summary "
                                            "covers packs 1 to 4"
                                         << failed << 4;
        // Only pack 1 was read, so the text says "covers pack 1" and not a range from 1 to 1.
        QTest::newRow("error before pack 2's first row")
            << -2 << 0 << 1 << true << false << 0 << 0
            << "Ended by an error in pack 2 of 60: the summary covers pack 1" << failed << 2;
        // The summary's error after a stop: it ended where the stop left it.
        QTest::newRow("stopped, then an error in the summary")
            << 4 << 4 << 59 << true << false << 0 << 0
            << "Ended by an error in pack 5 of 60: the summary covers packs 1 to 5" << failed
            << 5;
    }

    void endOfRunInWords()
    {
        QFETCH(int, stoppedInPack);
        QFETCH(int, lastPackRead);
        QFETCH(int, packInProgress);
        QFETCH(bool, failed);
        QFETCH(bool, endedNow);
        QFETCH(int, dead);
        QFETCH(int, weak);
        QFETCH(QString, status);
        QFETCH(int, mapStage);
        QFETCH(int, mapPack);
        RunOutcome outcome;
        // -1 is a real value here, a stop taken while connecting, so -2 stands for leaving the
        // field unset.
        if (stoppedInPack != -2)
            outcome.stoppedInPack = stoppedInPack;
        outcome.lastPackRead = lastPackRead;
        outcome.packInProgress = packInProgress;
        // The error's own text appears in no expected status: only the fact that there is an error
        // counts.
        if (failed)
            outcome.error = std::make_exception_ptr(Error("Lost connection"));
        SensorCounts counts;
        counts.dead = dead;
        counts.weak = weak;
        // A nonzero number of fine sensors, which must not show up in any of the texts.
        counts.fine = 10;
        QCOMPARE(runEndStatus(outcome, endedNow, counts), status);
        const RunProgress progress = runEndProgress(outcome, endedNow);
        QCOMPARE(int(progress.stage), mapStage);
        // 60 after a complete run, 0 when the run ended while connecting, and otherwise the number
        // of the pack it ended in.
        QCOMPARE(progress.packsStarted, mapPack);
    }
};

}  // namespace quarnel::testing

// No application object is made: the functions under test work on plain values and need neither
// widgets nor an event loop.
QTEST_APPLESS_MAIN(quarnel::testing::RunEndStatusTest)
#include "RunEndStatusTest.moc"
