// Ending a run in the main window, over in-memory rows: Stop finishing the
// game in progress, a close during a run that waits for its end, the
// second Stop or close that ends the run now, also while an embedded
// engine starts, which cannot be cut short, a window destroyed during a
// run, and Esc, which is Stop during a run.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "MainWindowTestSupport.h"
#include "window/MainWindow.h"

namespace quarnel::testing {

class MainWindowStopTest : public QObject {
    Q_OBJECT

private slots:
    void stopFinishesTheGameInProgress_data()
    {
        QTest::addColumn<long>("stopRow");
        QTest::addColumn<int>("lastPack");
        QTest::addColumn<QString>("lastGame");
        // 0: Stop pressed while connecting waits for the first row, so the
        // first game is still read.
        QTest::newRow("pending before the first row") << 0L << 0 << "game   1 at";
        QTest::newRow("6th row of pack 2's second game") << 2L * 3 * 31 + 31 + 6 << 2 << "game 202";
    }

    void stopFinishesTheGameInProgress()
    {
        QFETCH(long, stopRow);
        QFETCH(int, lastPack);
        QFETCH(QString, lastGame);
        auto driver = makeArena([](int) { return 3; });
        std::unique_ptr<MainWindow> form;
        const auto pressStop = [&form] {
            onWindowThread(*form, [&form] {
                QTest::mouseClick(&control<QPushButton>(*form, "stopButton"), Qt::LeftButton);
            });
            outlastEventInterval();
        };
        FetchHooks hooks;
        hooks.beforeConnect = [&] {
            if (stopRow == 0)
                pressStop();
        };
        hooks.afterFetch = [&, row = 0L](bool found) mutable {
            if (found && ++row == stopRow)
                pressStop();
        };
        form = std::make_unique<MainWindow>(Settings{}, loaderFor(watchFetches(driver, hooks)));
        clickGo(*form);
        // Only the packs up to the stop ran their queries.
        QCOMPARE(driver->queriesRun.size(), std::size_t(lastPack + 1));

        const QString pane = paneText(*form);
        QCOMPARE(pane, runDriverText(driver, 30, std::max(stopRow, 1L)));
        const QString packHead = QStringLiteral("Pack %1: ").arg(lastPack);
        QVERIFY(pane.contains(packHead + lastGame));
        QVERIFY(!pane.contains(packHead + "game " + QString::number(100 * lastPack + 3)));
        QVERIFY(!pane.contains(QStringLiteral("Pack %1: game").arg(lastPack + 1)));
        // The last pack's empty line, one for each later pack, the summary's own.
        QVERIFY(pane.contains("no hits on the back." + QString(62 - lastPack, u'\n') + " Pack"));
        QVERIFY(control<QPushButton>(*form, "goButton").isEnabled());
        // Until the next Go, the run is told from a whole one.
        QCOMPARE(progressShown(*form),
                 QStringLiteral("Stopped in pack %1 of 60 [%1/60]").arg(lastPack + 1));
    }

    void closingDuringARunWaitsForItsEnd()
    {
        auto driver = twoGamesButPackZero();
        constexpr long closeRow = 100;
        bool hiddenDuringRun = false;
        QString progressAfterClose;
        std::unique_ptr<MainWindow> formOwner;
        formOwner = std::make_unique<MainWindow>(
            Settings{}, loaderFor(steppedDriver(driver, [&](long row) {
                MainWindow& form = *formOwner;
                onWindowThread(form, [&] {
                    if (row == closeRow)
                        form.close();
                    if (row == closeRow + 1)
                        progressAfterClose = control<QLabel>(form, "statusLabel").text();
                    if (row > closeRow && !form.isVisible())
                        hiddenDuringRun = true;
                });
            })));
        MainWindow& form = *formOwner;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QTimer::singleShot(0, &form, [&form] {
            QTest::mouseClick(&control<QPushButton>(form, "goButton"), Qt::LeftButton);
        });
        // Guards against a hang only: the loop is expected to end with the run.
        QTimer hangGuard;
        hangGuard.setSingleShot(true);
        QObject::connect(&hangGuard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        hangGuard.start(120'000);
        QCOMPARE(QCoreApplication::exec(), 0);

        QVERIFY(!hiddenDuringRun);
        QCOMPARE(progressAfterClose,
                 QStringLiteral("Closing when the run has ended… close again to end now"));
        QVERIFY(!form.isVisible());
        QCOMPARE(paneText(form), runDriverText(driver, 30));
    }

    // A second Stop, or a second close, ends the run now: the database call
    // that waits is interrupted, no error box follows, and the summary of
    // what was read still does; the status tells how far the run got.
    void secondRequestEndsTheRunNow_data()
    {
        QTest::addColumn<bool>("closing");
        // The fetch of pack 2 that waits, counted from 1; 0: the connect.
        QTest::addColumn<long>("frozenFetchOfPack");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("status");
        QTest::newRow("Stop, reading")
            << false << 40L << "Stopping after this game… press Stop again to end now"
            << "Stopped in pack 3 of 60 [3/60]";
        // The summary holds nothing of a pack whose query gave no row.
        QTest::newRow("Stop, before the pack's first row")
            << false << 1L << "Stopping after this game… press Stop again to end now"
            << "Stopped in pack 3 of 60: the summary covers packs 1 to 2 [2/60]";
        QTest::newRow("Stop, connecting")
            << false << 0L
            << "Stopping after the first game once connected… press Stop again to end now"
            << "Stopped while connecting: nothing was read [0/60]";
        QTest::newRow("close, reading")
            << true << 40L << "Closing when the run has ended… close again to end now"
            << "Stopped in pack 3 of 60 [3/60]";
        QTest::newRow("close, connecting")
            << true << 0L << "Closing when the run has ended… close again to end now"
            << "Stopped while connecting: nothing was read [0/60]";
    }

    void secondRequestEndsTheRunNow()
    {
        QFETCH(bool, closing);
        QFETCH(long, frozenFetchOfPack);
        QFETCH(QString, firstText);
        QFETCH(QString, status);
        const bool whileConnecting = frozenFetchOfPack == 0;
        auto arena = makeArena([](int) { return 2; });
        // Each pack: 62 rows and the fetch that finds the end. The 40th row
        // of pack 2 is its second game's 9th.
        const long frozenFetch = 2 * (2 * 31 + 1) + frozenFetchOfPack;
        std::unique_ptr<MainWindow> form;
        QString afterFirst;
        QString afterSecond;
        auto server = std::make_shared<FrozenServer>(arena, [&] {
            onWindowThread(*form, [&] {
                const auto ask = [&] {
                    if (closing)
                        form->close();
                    else
                        QTest::mouseClick(&control<QPushButton>(*form, "stopButton"),
                                          Qt::LeftButton);
                };
                ask();
                afterFirst = control<QLabel>(*form, "statusLabel").text();
                ask();
                afterSecond = control<QLabel>(*form, "statusLabel").text();
            });
        });
        server->freezeConnect = whileConnecting;
        server->frozenFetch = whileConnecting ? 0 : frozenFetch;
        form = std::make_unique<MainWindow>(Settings{}, loaderFor(server));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        ModalBoxCloser closer;
        clickGo(*form);

        QVERIFY(server->interrupted());
        QCOMPARE(afterFirst, firstText);
        QCOMPARE(afterSecond, QStringLiteral("Ending now…"));
        QCOMPARE(closer.boxes.size(), std::size_t(0));
        QCOMPARE(form->isVisible(), !closing);
        // The lines of what was read, then the summary; none after a connect.
        if (whileConnecting) {
            QCOMPARE(paneText(*form), QString());
        } else {
            arena->results[packEventsSql(2)].failAt = frozenFetchOfPack - 1;
            QCOMPARE(paneText(*form), runDriverText(arena, 30));
        }
        QCOMPARE(progressShown(*form), status);
    }

    // Esc during a run is Stop, wherever the focus is: the first press
    // finishes the game being read, a second one ends the run now.
    void escapeDuringARunIsStop_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("shown");
        const QString stopping = "Stopping after this game… press Stop again to end now";
        const QString ending = "Ending now…";
        for (const char* focus :
             {"hostField", "protocolBox", "thresholdField", "stopButton", "outputPane"}) {
            QTest::addRow("%s, once", focus) << focus << 1 << stopping;
            QTest::addRow("%s, twice", focus) << focus << 2 << ending;
        }
    }

    void escapeDuringARunIsStop()
    {
        QFETCH(QString, focus);
        QFETCH(int, presses);
        QFETCH(QString, shown);
        auto arena = makeArena([](int) { return 2; });
        std::unique_ptr<MainWindow> form;
        QString focused;
        QString shownAfter;
        std::shared_ptr<FrozenServer> server;
        // Frozen at pack 2's 40th row, the 9th of its second game.
        server = std::make_shared<FrozenServer>(arena, [&] {
            onWindowThread(*form, [&] {
                control<QWidget>(*form, qPrintable(focus)).setFocus();
                QWidget* widget = QApplication::focusWidget();
                while (widget && widget->objectName().startsWith("qt_"))
                    widget = widget->parentWidget();
                focused = widget ? widget->objectName() : QString();
                for (int press = 0; press < presses; ++press)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                shownAfter = control<QLabel>(*form, "statusLabel").text();
            });
            // The row after the wait is one where the run takes the Stop; a
            // first Stop lets it read on to the game's end.
            outlastEventInterval();
            server->release();
        });
        server->frozenFetch = 2 * (2 * 31 + 1) + 40;
        form = std::make_unique<MainWindow>(Settings{}, loaderFor(server));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        ModalBoxCloser closer;
        clickGo(*form);

        QCOMPARE(focused, focus);
        QCOMPARE(shownAfter, shown);
        QVERIFY(form->stopRequested());
        QCOMPARE(server->interrupted(), presses == 2);
        QCOMPARE(closer.boxes.size(), std::size_t(0));
        QVERIFY(form->isVisible());
        // Game 202 read to its end, or cut where the run was ended.
        if (presses == 2)
            arena->results[packEventsSql(2)].failAt = 40 - 1;
        QCOMPARE(paneText(*form), runDriverText(arena, 30, presses == 2 ? 0 : 2L * 2 * 31 + 40));
        QCOMPARE(progressShown(*form), QStringLiteral("Stopped in pack 3 of 60 [3/60]"));
    }

    // A window destroyed during a run, as when the program quits without a
    // close, ends the run now instead of waiting for it.
    void destroyedWindowEndsItsRun()
    {
        auto arena = makeArena([](int) { return 2; });
        std::atomic<bool> frozen = false;
        auto server = std::make_shared<FrozenServer>(arena, [&frozen] { frozen = true; });
        server->frozenFetch = 100;
        auto form = std::make_unique<MainWindow>(Settings{}, loaderFor(server));
        QTest::mouseClick(&control<QPushButton>(*form, "goButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(frozen, 60'000);
        form.reset();
        QVERIFY(server->interrupted());
    }

    // An embedded engine's start cannot be cut short: a second Stop lets the
    // run end once the engine has started, reading nothing.
    void secondStopDuringAnEngineStartReadsNothing()
    {
        auto arena = makeArena([](int) { return 2; });
        std::unique_ptr<MainWindow> form;
        QStringList texts;
        std::shared_ptr<FrozenServer> server;
        server = std::make_shared<FrozenServer>(arena, [&] {
            onWindowThread(*form, [&] {
                for (int press = 0; press < 3; ++press) {
                    QTest::mouseClick(&control<QPushButton>(*form, "stopButton"), Qt::LeftButton);
                    texts << control<QLabel>(*form, "statusLabel").text();
                }
            });
            server->release();  // the engine has started
        });
        server->freezeConnect = true;
        server->cancellableConnect = false;
        form = std::make_unique<MainWindow>(Settings{}, loaderFor(server));
        auto& protocol = control<QComboBox>(*form, "protocolBox");
        protocol.setCurrentIndex(protocol.findText("mysqld-5"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        ModalBoxCloser closer;
        clickGo(*form);

        const QString ending = "Ending once the engine has started: nothing will be read…";
        QCOMPARE(texts, QStringList({"Stopping after the first game once the engine has "
                                     "started… press Stop again to read nothing",
                                     ending, ending}));
        QCOMPARE(closer.boxes.size(), std::size_t(0));
        QCOMPARE(arena->queriesRun.size(), std::size_t(0));
        QCOMPARE(paneText(*form), runDriverText(makeArena([](int) { return 0; }), 30));
        QCOMPARE(progressShown(*form),
                 QStringLiteral("Stopped while connecting: nothing was read [0/60]"));
    }

    // While an embedded engine starts, a second close ends the program at
    // once: the run thread is left in the engine's start.
    void secondCloseDuringAnEngineStartEndsTheProgram()
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QUARNEL_END_NOW_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        // The engine's start in the program never ends: only an end that
        // does not wait for it lets the program finish.
        const bool finished = program.waitForFinished(60'000);
        if (!finished)
            program.kill();
        QVERIFY(finished);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::MainWindowStopTest)
#include "MainWindowStopTest.moc"
