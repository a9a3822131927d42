// Runs in the main window over in-memory rows: every line of every run in
// the pane, each pack's lines there before the next pack is read, the
// threshold typed during a run, the busy state, the progress right of Stop
// and the status after a run (finished with its dead sensors, or cut short
// with the packs its summary covers), the error box after the clean-up, and
// a window that keeps handling events while the database waits. Each run's
// expected pane text comes from the run driver alone over the same rows, so
// these tests check what the window adds. Every run uses the window's own
// event handling.

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <chrono>
#include <future>
#include <thread>

#include "MainWindowTestSupport.h"
#include "window/MainWindow.h"

namespace quarnel::testing {

namespace {

const QString finishedClean =
    QStringLiteral("Finished: 60 packs, no dead or weak sensor [60/60]");

}  // namespace

class MainWindowRunTest : public QObject {
    Q_OBJECT

private slots:
    void paneShowsEveryLineOfEveryRun_data()
    {
        QTest::addColumn<int>("pauseEveryGame");
        QTest::addColumn<QString>("typedBefore");
        QTest::addColumn<int>("runs");
        QTest::newRow("one batch at the end") << 0 << "" << 1;
        QTest::newRow("batches while rows are read") << 2 << "" << 1;
        QTest::newRow("runs accumulate") << 0 << "" << 3;
        QTest::newRow("after the operator's text") << 0 << "note" << 1;
    }

    void paneShowsEveryLineOfEveryRun()
    {
        QFETCH(int, pauseEveryGame);
        QFETCH(QString, typedBefore);
        QFETCH(int, runs);
        auto driver = twoGamesButPackZero();
        // Rows that take long enough for the pane to get lines during the run.
        MainWindow form(Settings{}, loaderFor(steppedDriver(driver, [pauseEveryGame](long row) {
                        if (row % 31 == 1)
                            std::this_thread::sleep_for(std::chrono::milliseconds(pauseEveryGame));
                    })));
        control<QPlainTextEdit>(form, "outputPane").setPlainText(typedBefore);

        const QString oneRun = runDriverText(driver, 30);
        // A note the operator left on the last line stays on a line of its own.
        QString expected = typedBefore.isEmpty() ? QString() : typedBefore + u'\n';
        for (int run = 0; run < runs; ++run) {
            clickGo(form);
            expected += oneRun;
        }
        QCOMPARE(paneText(form), expected);
    }

    // A threshold typed during a run counts from the end of the game being
    // read, also while the field's text is not yet a valid value.
    void thresholdTypedDuringARunCountsFromTheGameEnd()
    {
        auto driver = makeArena([](int) { return 2; });
        // The 8th row of pack 1's first game: pack 0 reports its two games.
        constexpr long typeRow = 2 * 31 + 8;
        std::unique_ptr<MainWindow> form;
        form = std::make_unique<MainWindow>(
            Settings{}, loaderFor(steppedDriver(driver, [&form](long row) {
                if (row != typeRow)
                    return;
                onWindowThread(*form, [&form] {
                    auto& field = control<QSpinBox>(*form, "thresholdField");
                    field.selectAll();
                    QTest::keyClick(&field, Qt::Key_Delete);
                    QTest::keyClicks(&field, "1000000");  // out of range: read as typed
                });
                outlastEventInterval();
            })));
        clickGo(*form);

        const QString pane = paneText(*form);
        QVERIFY(pane.contains("Pack 0: game   2 at"));
        QVERIFY(!pane.contains("Pack 1: game"));
        QVERIFY(!pane.contains("Pack 59: game"));
        QCOMPARE(form->threshold(), 1000000);
    }

    void goIsDisabledAndTheCursorBusyDuringARun()
    {
        auto driver = twoGamesButPackZero();
        struct Seen {
            bool busyCursor;
            bool goEnabled;
        };
        std::vector<Seen> seen;
        std::unique_ptr<MainWindow> form;
        form = std::make_unique<MainWindow>(
            Settings{}, loaderFor(steppedDriver(driver, [&](long row) {
                onWindowThread(*form, [&] {
                    const QCursor* cursor = QApplication::overrideCursor();
                    seen.push_back({cursor && cursor->shape() == Qt::WaitCursor,
                                    control<QPushButton>(*form, "goButton").isEnabled()});
                    if (row == 40)  // a press of the disabled Go starts no second run
                        clickGo(*form);
                });
            })));
        QVERIFY(!QApplication::overrideCursor());
        clickGo(*form);

        QCOMPARE(seen.size(), std::size_t(59 * 2 * 31));
        for (const Seen& row : seen) {
            QVERIFY(row.busyCursor);
            QVERIFY(!row.goEnabled);
        }
        QCOMPARE(driver->connects, 1);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(control<QPushButton>(*form, "goButton").isEnabled());
    }

    // Beside Go and Stop, during a run only: the pack being read, or what
    // the operator asked for.
    void progressShowsThePackOrTheStop()
    {
        auto driver = makeArena([](int pack) { return pack == 1 ? 0 : 1; });
        std::vector<QString> seen;
        std::unique_ptr<MainWindow> form;
        FetchHooks hooks;
        hooks.beforeConnect = [&] {
            onWindowThread(*form, [&] { seen.push_back(progressShown(*form)); });
        };
        // Rows 1 to 31 are pack 0's, 32 to 62 pack 2's, 63 to 93 pack 3's;
        // Stop at row 63 shows from row 64 on.
        hooks.afterFetch = [&, row = 0L](bool found) mutable {
            if (!found || (++row % 31 != 1 && row != 64))
                return;
            onWindowThread(*form, [&] {
                seen.push_back(progressShown(*form));
                if (row == 63)
                    QTest::mouseClick(&control<QPushButton>(*form, "stopButton"), Qt::LeftButton);
            });
        };
        form = std::make_unique<MainWindow>(Settings{}, loaderFor(watchFetches(driver, hooks)));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QString before = progressShown(*form);
        clickGo(*form);

        QCOMPARE(before, QString());
        QCOMPARE(seen, (std::vector<QString>{
                           "Connecting… [0/60]",
                           "Pack 1 of 60 [1/60]",
                           "Pack 3 of 60 [3/60]",
                           "Pack 4 of 60 [4/60]",
                           "Stopping after this game… press Stop again to end now [4/60]",
                       }));
        QCOMPARE(progressShown(*form), QStringLiteral("Stopped in pack 4 of 60 [4/60]"));
        // Stop between runs changes nothing; the next Go clears the status.
        control<QPushButton>(*form, "stopButton").click();
        QCOMPARE(progressShown(*form), QStringLiteral("Stopped in pack 4 of 60 [4/60]"));
        seen.clear();
        clickGo(*form);
        QCOMPARE(seen.front(), QStringLiteral("Connecting… [0/60]"));
        QCOMPARE(progressShown(*form), finishedClean);
    }

    // A complete run says so until the next Go, with its dead sensors:
    // every pack plays a game of 35 hits, 7 on each tested zone; pack p of
    // `deadPacks` then 5 games of front hits only, so its four other tested
    // zones are dead (5 silent games, 175 hits where they take a fifth).
    void finishedRunTellsItsDeadSensors_data()
    {
        QTest::addColumn<QList<int>>("deadPacks");
        QTest::addColumn<QString>("status");
        QTest::newRow("none") << QList<int>{} << finishedClean;
        QTest::newRow("one pack")
            << QList<int>{7} << "Finished: 60 packs, 4 dead sensors [60/60]";
        QTest::newRow("three packs")
            << QList<int>{0, 30, 59} << "Finished: 60 packs, 12 dead sensors [60/60]";
    }

    void finishedRunTellsItsDeadSensors()
    {
        QFETCH(QList<int>, deadPacks);
        QFETCH(QString, status);
        const auto eventType = [&deadPacks](int pack, int game, int row) {
            constexpr int testedZones[] = {14, 15, 16, 17, 20};
            return deadPacks.contains(pack) && game > 1 ? 15 : testedZones[row % 5];
        };
        auto driver = makeArena(
            [&deadPacks](int pack) { return deadPacks.contains(pack) ? 6 : 1; }, 35, eventType);
        MainWindow form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        clickGo(form);
        QCOMPARE(progressShown(form), status);
        // Stop between runs changes nothing.
        control<QPushButton>(form, "stopButton").click();
        QCOMPARE(progressShown(form), status);
    }

    // Each pack's lines, its empty line included, are in the pane before the
    // next pack's query is even opened: they never wait for a later row.
    void paneHoldsEachPackBeforeTheNextOneIsRead()
    {
        auto arena = makeArena([](int pack) { return pack % 3; });
        const QStringList lines = runDriverText(arena, 30).split(u'\n');
        std::unique_ptr<MainWindow> form;
        QStringList mismatches;
        int opened = 0;
        FetchHooks hooks;
        hooks.beforeOpen = [&] {
            const int pack = opened++;
            onWindowThread(*form, [&] {
                // Pack p writes its no-hit lines (4 a game) and an empty one.
                qsizetype count = 0;
                for (int before = 0; before < pack; ++before)
                    count += 4 * (before % 3) + 1;
                const QString expected = lines.mid(0, count).join(u'\n') + u'\n';
                if (pack > 0 && paneText(*form) != expected)
                    mismatches << QStringLiteral("pack %1").arg(pack);
            });
        };
        form = std::make_unique<MainWindow>(Settings{}, loaderFor(watchFetches(arena, hooks)));
        clickGo(*form);
        QCOMPARE(mismatches, QStringList());
        QCOMPARE(opened, packCount);
    }

    // Every call of the database waits until the window has handled an
    // event posted to it as the call began: a window that a database call
    // froze could not, and the call would give up after a minute.
    void windowHandlesEventsWhileTheDatabaseWaits()
    {
        // One game of 3 rows a pack; the Stop at the first row skips the
        // later packs.
        auto driver = makeArena([](int) { return 1; }, 3);
        std::unique_ptr<MainWindow> form;
        int calls = 0;
        int answered = 0;
        bool frozen = false;
        const auto waitForTheWindow = [&] {
            ++calls;
            if (frozen)
                return;
            auto answer = std::make_shared<std::promise<void>>();
            QMetaObject::invokeMethod(
                form.get(), [answer] { answer->set_value(); }, Qt::QueuedConnection);
            if (answer->get_future().wait_for(std::chrono::minutes(1)) ==
                std::future_status::ready)
                ++answered;
            else
                frozen = true;
        };
        FetchHooks hooks;
        hooks.beforeConnect = waitForTheWindow;
        hooks.beforeOpen = waitForTheWindow;
        hooks.beforeFetch = waitForTheWindow;
        hooks.resultClosed = waitForTheWindow;
        hooks.sessionClosed = waitForTheWindow;
        hooks.afterFetch = [&form, row = 0](bool found) mutable {
            if (found && ++row == 1)
                onWindowThread(*form, [&form] { form->requestStop(); });
        };
        form = std::make_unique<MainWindow>(Settings{}, loaderFor(watchFetches(driver, hooks)));
        clickGo(*form);

        // Connect, open, 3 rows and the end, close and disconnect.
        QCOMPARE(calls, 8);
        QCOMPARE(answered, calls);
        QCOMPARE(driver->queriesRun.size(), std::size_t(1));
    }

    void errorIsShownAfterTheCleanUp_data()
    {
        QTest::addColumn<QString>("connectError");
        QTest::addColumn<int>("failingPack");
        // The fetch of that pack that fails, counted from 0.
        QTest::addColumn<int>("failAt");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::newRow("failed connect")
            << "Cannot connect to the database server on localhost: Connection refused" << -1
            << -1 << "Cannot connect to the database server on localhost: Connection refused"
            << "Ended by an error while connecting: nothing was read [0/60]";
        QTest::newRow("failed scan")
            << "" << 3 << 40 << "Reading the query result failed: Lost connection"
            << "Ended by an error in pack 4 of 60: the summary covers packs 1 to 4 [4/60]";
        // The summary holds nothing of a pack whose query gave no row, and
        // all of one whose query found none (pack 0 has no rows).
        QTest::newRow("failed before a pack's first row")
            << "" << 3 << 0 << "Reading the query result failed: Lost connection"
            << "Ended by an error in pack 4 of 60: the summary covers packs 1 to 3 [3/60]";
        QTest::newRow("failed second pack's first fetch")
            << "" << 1 << 0 << "Reading the query result failed: Lost connection"
            << "Ended by an error in pack 2 of 60: the summary covers pack 1 [1/60]";
        QTest::newRow("failed first pack")
            << "" << 0 << 0 << "Reading the query result failed: Lost connection"
            << "Ended by an error in pack 1 of 60: nothing was read [0/60]";
    }

    void errorIsShownAfterTheCleanUp()
    {
        QFETCH(QString, connectError);
        QFETCH(int, failingPack);
        QFETCH(int, failAt);
        QFETCH(QString, message);
        QFETCH(QString, status);
        auto driver = twoGamesButPackZero();
        driver->failConnectWith = connectError.toStdString();
        if (failingPack >= 0)
            driver->results[packEventsSql(failingPack)].failAt = failAt;
        const QString expected = runDriverText(driver, 30);
        QCOMPARE(expected.isEmpty(), failingPack < 0);  // no line after a failed connect

        MainWindow form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        struct AtBox {
            QString pane;
            bool busyCursor;
            bool goEnabled;
            QString status;
        } atBox{};
        ModalBoxCloser closer([&] {
            atBox = {paneText(form), QApplication::overrideCursor() != nullptr,
                     control<QPushButton>(form, "goButton").isEnabled(), progressShown(form)};
        });
        clickGo(form);

        QCOMPARE(closer.boxes.size(), std::size_t(1));
        QCOMPARE(closer.boxes[0].icon, QMessageBox::Critical);
        // Titled as the window is, not after the program file.
        QCOMPARE(closer.boxes[0].title, form.windowTitle());
        QCOMPARE(closer.boxes[0].text, message);
        QCOMPARE(atBox.pane, expected);
        QVERIFY(!atBox.busyCursor);
        QVERIFY(atBox.goEnabled);
        // The status right of Stop, and nothing more in the pane.
        QCOMPARE(atBox.status, status);
        QCOMPARE(paneText(form), expected);
        QCOMPARE(progressShown(form), status);

        // The window works as before.
        driver->failConnectWith.clear();
        if (failingPack >= 0)
            driver->results[packEventsSql(failingPack)].failAt = -1;
        clickGo(form);
        QCOMPARE(closer.boxes.size(), std::size_t(1));
        QVERIFY(paneText(form).endsWith(runDriverText(driver, 30)));
        QCOMPARE(progressShown(form), finishedClean);
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::MainWindowRunTest)
#include "MainWindowRunTest.moc"
