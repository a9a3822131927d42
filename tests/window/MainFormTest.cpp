// The window over in-memory rows: its defaults, layout and first place, the
// labels that name the fields, the keyboard, the pane's batched output and
// the operator's caret in it, undo and zoom, Stop and the second Stop that
// ends a run now, the threshold during a run, the busy state, the progress,
// each pack's lines in the pane before the next pack is read, the status
// after a run (finished with its dead sensors, or cut short with the packs
// its summary covers), the error box, closing during a run, and a window
// that keeps handling events while the database waits. Each
// run's expected pane text comes from the run driver alone over the same
// rows, so these tests check what the window adds. Every run uses the
// window's own event handling.

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <chrono>
#include <future>
#include <thread>

#include "WindowTestSupport.h"
#include "window/MainForm.h"
#include "window/WindowPlacement.h"
#include "gamedb/Protocols.h"

namespace quarnel::testing {

namespace {

QString paneText(QWidget& form)
{
    return control<QPlainTextEdit>(form, "Memo1").toPlainText();
}

// A label's text as it shows, without the '&' that marks its mnemonic.
QString shownText(const QLabel& label)
{
    QString text = label.text();
    const qsizetype mark = text.indexOf(u'&');
    return mark < 0 ? text : text.remove(mark, 1);
}

void clickGo(QWidget& form)
{
    QTest::mouseClick(&control<QPushButton>(form, "btnGo"), Qt::LeftButton);
}

// Two games of 31 front hits for every pack but the first: the first line of
// a run is an empty one.
std::shared_ptr<MemoryDriver> twoGamesButPackZero()
{
    return makeArena([](int pack) { return pack == 0 ? 0 : 2; });
}

// Longer than the run waits between two looks at the window's events, so
// that the row after it is one where the run takes Stop and the threshold.
void outlastEventInterval()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

// What the progress beside Go and Stop shows: "" when hidden.
QString progressShown(QWidget& form)
{
    const auto& bar = control<QProgressBar>(form, "ProgressBar1");
    const auto& text = control<QLabel>(form, "Label4");
    if (bar.isHidden() != text.isHidden())
        return QStringLiteral("the bar and its text differ");
    if (text.isHidden())
        return {};
    return QStringLiteral("%1 [%2/%3]").arg(text.text()).arg(bar.value()).arg(bar.maximum());
}

void typeAtTheEnd(QPlainTextEdit& pane, const QString& text)
{
    pane.setFocus();
    pane.moveCursor(QTextCursor::End);
    QTest::keyClicks(&pane, text);
}

void undo(QPlainTextEdit& pane, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
}

void turnWheel(QPlainTextEdit& pane, int angle, Qt::KeyboardModifiers modifiers)
{
    const QPoint at = pane.viewport()->rect().center();
    QWheelEvent event(at, pane.viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane.viewport(), &event);
}

const QString finishedClean =
    QStringLiteral("Finished: 60 packs, no dead or weak sensor [60/60]");

enum class Zoom { CtrlPlus, CtrlShiftPlus, CtrlEqual, KeypadPlus, CtrlMinus, CtrlZero, Wheel };

}  // namespace
}  // namespace quarnel::testing

Q_DECLARE_METATYPE(quarnel::testing::Zoom)

namespace quarnel::testing {

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void freshWindowShowsTheDefaults()
    {
        TForm1 form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        QCOMPARE(form.windowTitle(), QStringLiteral("Quarnel"));
        QCOMPARE(control<QLineEdit>(form, "HostName").text(), QStringLiteral("localhost"));
        auto& protocol = control<QComboBox>(form, "Protocol");
        QCOMPARE(protocol.currentText(), QStringLiteral("mysql"));
        QStringList entries;
        for (int i = 0; i < protocol.count(); ++i)
            entries << protocol.itemText(i);
        QStringList table;
        for (const gamedb::Protocol& entry : gamedb::protocols)
            table << QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
        QCOMPARE(entries, table);
        QVERIFY(!protocol.isEditable());
        QCOMPARE(protocol.maxVisibleItems(), 20);
        auto& threshold = control<QSpinBox>(form, "Threshold");
        QCOMPARE(threshold.text(), QStringLiteral("30"));
        QCOMPARE(form.threshold(), 30);
        QCOMPARE(paneText(form), QString());
        QVERIFY(control<QPushButton>(form, "btnGo").isEnabled());
        QVERIFY(control<QPushButton>(form, "btnStop").isEnabled());
        QVERIFY(!form.stopRequested());
        // The mnemonic's '&' only underlines its letter.
        QCOMPARE(shownText(control<QLabel>(form, "Label1")), QStringLiteral("Database machine:"));
        QCOMPARE(shownText(control<QLabel>(form, "Label5")), QStringLiteral("Protocol:"));
        QCOMPARE(shownText(control<QLabel>(form, "Label2")),
                 QStringLiteral("Pack must have been hit at least "));
        QCOMPARE(shownText(control<QLabel>(form, "Label3")), QStringLiteral("times to count."));

        const QFont memoFont = control<QPlainTextEdit>(form, "Memo1").font();
        QCOMPARE(memoFont.family(), QStringLiteral("Courier"));
        QCOMPARE(memoFont.pointSize(), 8);
        QVERIFY(memoFont.fixedPitch());
        QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form.font().pointSize(), 8);
    }

    void tabVisitsTheFieldsInOrder()
    {
        TForm1 form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        control<QLineEdit>(form, "HostName").setFocus();
        // The spin box's inner line edit holds the focus for it.
        auto focused = [] {
            QWidget* widget = QApplication::focusWidget();
            while (widget->objectName().startsWith("qt_"))
                widget = widget->parentWidget();
            return widget->objectName();
        };
        QStringList visited{focused()};
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focused();
        }
        QCOMPARE(visited, QStringList({"HostName", "Protocol", "Threshold", "btnGo", "btnStop",
                                       "Memo1", "HostName"}));
    }

    // Places at 96 dpi; only Memo1 follows the window's size. Labels keep
    // their top left corner and grow with a wider stand-in font, never
    // cutting their text.
    void memoFollowsTheWindowAndTheRestStays()
    {
        TForm1 form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const std::vector<std::pair<const char*, QRect>> places = {
            {"Label1", {72, 11, 92, 13}},  {"HostName", {176, 8, 121, 21}},
            {"Label5", {320, 11, 43, 13}}, {"Protocol", {368, 8, 145, 21}},
            {"Label2", {8, 43, 159, 13}},  {"Threshold", {176, 40, 59, 22}},
            {"Label3", {236, 43, 72, 13}}, {"btnGo", {176, 72, 57, 25}},
            {"btnStop", {240, 72, 57, 25}},
        };
        auto placeOf = [&form](QWidget& widget) {
            return QRect(widget.mapTo(&form, QPoint(0, 0)), widget.size());
        };
        for (const QSize grow : {QSize(0, 0), QSize(300, 200), QSize(-200, -100)}) {
            form.resize(QSize(1016, 639) + grow);
            QCoreApplication::processEvents();
            for (const auto& [name, place] : places) {
                QWidget& widget = control<QWidget>(form, name);
                if (auto* label = qobject_cast<QLabel*>(&widget)) {
                    QCOMPARE(placeOf(widget).topLeft(), place.topLeft());
                    QVERIFY(widget.width() >= std::max(place.width(), label->sizeHint().width()));
                } else {
                    QCOMPARE(placeOf(widget), place);
                }
            }
            QCOMPARE(placeOf(control<QWidget>(form, "Memo1")),
                     QRect(QPoint(8, 104), QSize(1000, 527) + grow));
        }
    }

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
        TForm1 form(Settings{}, loaderFor(steppedDriver(driver, [pauseEveryGame](long row) {
                        if (row % 31 == 1)
                            std::this_thread::sleep_for(std::chrono::milliseconds(pauseEveryGame));
                    })));
        control<QPlainTextEdit>(form, "Memo1").setPlainText(typedBefore);

        const QString oneRun = runDriverText(driver, 30);
        // A note the operator left on the last line stays on a line of its own.
        QString expected = typedBefore.isEmpty() ? QString() : typedBefore + u'\n';
        for (int run = 0; run < runs; ++run) {
            clickGo(form);
            expected += oneRun;
        }
        QCOMPARE(paneText(form), expected);
    }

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
        std::unique_ptr<TForm1> form;
        const auto pressStop = [&form] {
            onWindowThread(*form, [&form] {
                QTest::mouseClick(&control<QPushButton>(*form, "btnStop"), Qt::LeftButton);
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
        form = std::make_unique<TForm1>(Settings{}, loaderFor(watchFetches(driver, hooks)));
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
        QVERIFY(control<QPushButton>(*form, "btnGo").isEnabled());
        // Until the next Go, the run is told from a whole one.
        QCOMPARE(progressShown(*form),
                 QStringLiteral("Stopped in pack %1 of 60 [%1/60]").arg(lastPack + 1));
    }

    // A threshold typed during a run counts from the end of the game being
    // read, also while the field's text is not yet a valid value.
    void thresholdTypedDuringARunCountsFromTheGameEnd()
    {
        auto driver = makeArena([](int) { return 2; });
        // The 8th row of pack 1's first game: pack 0 reports its two games.
        constexpr long typeRow = 2 * 31 + 8;
        std::unique_ptr<TForm1> form;
        form = std::make_unique<TForm1>(
            Settings{}, loaderFor(steppedDriver(driver, [&form](long row) {
                if (row != typeRow)
                    return;
                onWindowThread(*form, [&form] {
                    auto& field = control<QSpinBox>(*form, "Threshold");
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
        std::unique_ptr<TForm1> form;
        form = std::make_unique<TForm1>(
            Settings{}, loaderFor(steppedDriver(driver, [&](long row) {
                onWindowThread(*form, [&] {
                    const QCursor* cursor = QApplication::overrideCursor();
                    seen.push_back({cursor && cursor->shape() == Qt::WaitCursor,
                                    control<QPushButton>(*form, "btnGo").isEnabled()});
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
        QVERIFY(control<QPushButton>(*form, "btnGo").isEnabled());
    }

    // Beside Go and Stop, during a run only: the pack being read, or what
    // the operator asked for.
    void progressShowsThePackOrTheStop()
    {
        auto driver = makeArena([](int pack) { return pack == 1 ? 0 : 1; });
        std::vector<QString> seen;
        std::unique_ptr<TForm1> form;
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
                    QTest::mouseClick(&control<QPushButton>(*form, "btnStop"), Qt::LeftButton);
            });
        };
        form = std::make_unique<TForm1>(Settings{}, loaderFor(watchFetches(driver, hooks)));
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
        control<QPushButton>(*form, "btnStop").click();
        QCOMPARE(progressShown(*form), QStringLiteral("Stopped in pack 4 of 60 [4/60]"));
        seen.clear();
        clickGo(*form);
        QCOMPARE(seen.front(), QStringLiteral("Connecting… [0/60]"));
        QCOMPARE(progressShown(*form), finishedClean);
    }

    // A complete run says so until the next Go, with its dead sensors:
    // pack p of `deadPacks` plays 5 games of front hits only, so its four
    // other tested zones are dead (after 5 silent games); other packs 1 game.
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
        auto driver =
            makeArena([&deadPacks](int pack) { return deadPacks.contains(pack) ? 5 : 1; });
        TForm1 form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        clickGo(form);
        QCOMPARE(progressShown(form), status);
        // Stop between runs changes nothing.
        control<QPushButton>(form, "btnStop").click();
        QCOMPARE(progressShown(form), status);
    }

    // Each pack's lines, its empty line included, are in the pane before the
    // next pack's query is even opened: they never wait for a later row.
    void paneHoldsEachPackBeforeTheNextOneIsRead()
    {
        auto arena = makeArena([](int pack) { return pack % 3; });
        const QStringList lines = runDriverText(arena, 30).split(u'\n');
        std::unique_ptr<TForm1> form;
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
        form = std::make_unique<TForm1>(Settings{}, loaderFor(watchFetches(arena, hooks)));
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
        std::unique_ptr<TForm1> form;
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
                onWindowThread(*form, [&form] { form->btnStopClick(); });
        };
        form = std::make_unique<TForm1>(Settings{}, loaderFor(watchFetches(driver, hooks)));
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

        TForm1 form(Settings{}, loaderFor(driver));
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
                     control<QPushButton>(form, "btnGo").isEnabled(), progressShown(form)};
        });
        clickGo(form);

        QCOMPARE(closer.boxes.size(), std::size_t(1));
        QCOMPARE(closer.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(closer.boxes[0].title, QCoreApplication::applicationName());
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

    void closingDuringARunWaitsForItsEnd()
    {
        auto driver = twoGamesButPackZero();
        constexpr long closeRow = 100;
        bool hiddenDuringRun = false;
        QString progressAfterClose;
        std::unique_ptr<TForm1> formOwner;
        formOwner = std::make_unique<TForm1>(
            Settings{}, loaderFor(steppedDriver(driver, [&](long row) {
                TForm1& form = *formOwner;
                onWindowThread(form, [&] {
                    if (row == closeRow)
                        form.close();
                    if (row == closeRow + 1)
                        progressAfterClose = control<QLabel>(form, "Label4").text();
                    if (row > closeRow && !form.isVisible())
                        hiddenDuringRun = true;
                });
            })));
        TForm1& form = *formOwner;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QTimer::singleShot(0, &form, [&form] { clickGo(form); });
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
    // The resource is linked in and Qt's SVG icon engine can draw it.
    void shippedIconRenders()
    {
        const QIcon icon(QStringLiteral(":/quarnel.svg"));
        QVERIFY(!icon.pixmap(QSize(32, 32)).isNull());
    }

    // Screen readers name a field after the labels whose buddy it is, which
    // Qt's accessibility reports as the field's Label relations.
    void labelsNameTheirFields_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        QTest::newRow("host") << "Label1" << "HostName";
        QTest::newRow("protocol") << "Label5" << "Protocol";
        QTest::newRow("before the threshold") << "Label2" << "Threshold";
        QTest::newRow("after the threshold") << "Label3" << "Threshold";
    }

    void labelsNameTheirFields()
    {
        QFETCH(QString, label);
        QFETCH(QString, field);
        TForm1 form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        auto& labelWidget = control<QLabel>(form, qPrintable(label));
        QWidget& fieldWidget = control<QWidget>(form, qPrintable(field));
        QCOMPARE(labelWidget.buddy(), &fieldWidget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&fieldWidget);
        QVERIFY(accessible);
        QStringList labelledBy;
        for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
            labelledBy << other->text(QAccessible::Name);
        QVERIFY2(labelledBy.contains(shownText(labelWidget)), qPrintable(labelledBy.join(u'|')));
    }

    // Every control stays whole within the smallest window, the pane with a
    // few lines; the first size fits the screen, frame included.
    void smallestWindowKeepsEveryControl()
    {
        TForm1 form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        const QRect available = form.screen()->availableGeometry();
        QVERIFY2(available.contains(QRect(form.pos(), form.size().grownBy(usualFrame))),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(form.x())
                                .arg(form.y())
                                .arg(form.width())
                                .arg(form.height())));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(1, 1);
        QCoreApplication::processEvents();
        QCOMPARE(form.size(), form.minimumSize());
        for (QWidget* widget : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QRect place(child->mapTo(&form, QPoint(0, 0)), child->size());
                QVERIFY2(form.rect().contains(place), qPrintable(child->objectName()));
            }
        }
        auto& pane = control<QPlainTextEdit>(form, "Memo1");
        QVERIFY(pane.viewport()->height() >= 3 * pane.fontMetrics().lineSpacing());
    }

    // Once the window is framed, its frame is the first size, centred.
    void firstPlaceIsRefittedToTheRealFrame()
    {
        TForm1 form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Generous: a loaded machine's window manager may take its time.
        QTRY_VERIFY_WITH_TIMEOUT(!form.windowHandle()->frameMargins().isNull(), 60'000);
        const QRect available = form.screen()->availableGeometry();
        const QRect expected = firstFrameGeometry(
            QSize(1024, 673).shrunkBy(form.windowHandle()->frameMargins()), QSize(521, 176),
            form.windowHandle()->frameMargins(), available);
        QTRY_COMPARE_WITH_TIMEOUT(form.frameGeometry(), expected, 60'000);
    }

    void firstPlaceFitsTheAvailableArea_data()
    {
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("centred") << usualFrame << QRect(0, 0, 1920, 1040)
                                 << QRect(448, 183, 1024, 673);
        QTest::newRow("panels at the left and top")
            << usualFrame << QRect(64, 27, 1856, 1053) << QRect(480, 217, 1024, 673);
        QTest::newRow("second screen")
            << usualFrame << QRect(1920, 0, 1280, 1024) << QRect(2048, 175, 1024, 673);
        QTest::newRow("just fits") << usualFrame << QRect(0, 0, 1024, 673)
                                   << QRect(0, 0, 1024, 673);
        QTest::newRow("smaller screen") << usualFrame << QRect(0, 0, 800, 600)
                                        << QRect(0, 0, 800, 600);
        QTest::newRow("too low only") << usualFrame << QRect(0, 24, 1280, 576)
                                      << QRect(128, 24, 1024, 576);
        QTest::newRow("smaller than the smallest window")
            << usualFrame << QRect(10, 20, 400, 150) << QRect(10, 20, 529, 210);
        QTest::newRow("no frame") << QMargins() << QRect(0, 0, 1920, 1080)
                                  << QRect(452, 220, 1016, 639);
    }

    void firstPlaceFitsTheAvailableArea()
    {
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(firstFrameGeometry(QSize(1016, 639), QSize(521, 176), frame, available), placed);
    }

    // The operator may undo their own typing, never the program's lines.
    void undoLeavesTheReport_data()
    {
        QTest::addColumn<QString>("typedBefore");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QString>("typedAfter");
        QTest::newRow("one run") << "" << 1 << "";
        QTest::newRow("two runs") << "" << 2 << "";
        QTest::newRow("typed after the run") << "" << 1 << " checked";
        QTest::newRow("typed before the run") << "note" << 1 << "";
        QTest::newRow("typed before and after") << "note" << 2 << " checked";
    }

    void undoLeavesTheReport()
    {
        QFETCH(QString, typedBefore);
        QFETCH(int, runs);
        QFETCH(QString, typedAfter);
        auto driver = twoGamesButPackZero();
        TForm1 form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto& pane = control<QPlainTextEdit>(form, "Memo1");
        typeAtTheEnd(pane, typedBefore);

        QString afterRuns = typedBefore.isEmpty() ? QString() : typedBefore + u'\n';
        for (int run = 0; run < runs; ++run) {
            clickGo(form);
            afterRuns += runDriverText(driver, 30);
        }
        QCOMPARE(paneText(form), afterRuns);

        typeAtTheEnd(pane, typedAfter);
        QCOMPARE(paneText(form), afterRuns + typedAfter);
        undo(pane, 3);
        QCOMPARE(paneText(form), afterRuns);
        // What the operator typed after the last run comes back with redo.
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(paneText(form), afterRuns + typedAfter);
    }

    void zoomChangesThePaneText_data()
    {
        QTest::addColumn<QList<Zoom>>("actions");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("Ctrl++") << QList{Zoom::CtrlPlus} << 9;
        QTest::newRow("Ctrl+Shift+= as typed for +") << QList{Zoom::CtrlShiftPlus} << 9;
        QTest::newRow("Ctrl+=") << QList{Zoom::CtrlEqual} << 9;
        QTest::newRow("Ctrl and keypad +") << QList{Zoom::KeypadPlus} << 9;
        QTest::newRow("Ctrl+- twice") << QList{Zoom::CtrlMinus, Zoom::CtrlMinus} << 6;
        QTest::newRow("Ctrl+0 restores") << QList{Zoom::CtrlPlus, Zoom::CtrlPlus, Zoom::CtrlZero} << 8;
        QTest::newRow("not below 4") << QList<Zoom>(6, Zoom::CtrlMinus) << 4;
        QTest::newRow("Ctrl+0 after the smallest")
            << QList<Zoom>(6, Zoom::CtrlMinus) + QList{Zoom::CtrlZero} << 8;
        QTest::newRow("Ctrl+wheel") << QList{Zoom::Wheel} << 9;
    }

    void zoomChangesThePaneText()
    {
        QFETCH(QList<Zoom>, actions);
        QFETCH(int, pointSize);
        TForm1 form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto& pane = control<QPlainTextEdit>(form, "Memo1");
        pane.setPlainText("report");
        pane.setFocus();
        for (const Zoom action : actions) {
            switch (action) {
            case Zoom::CtrlPlus:
                QTest::keyClick(&pane, Qt::Key_Plus, Qt::ControlModifier);
                break;
            case Zoom::CtrlShiftPlus:
                QTest::keyClick(&pane, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
                break;
            case Zoom::CtrlEqual:
                QTest::keyClick(&pane, Qt::Key_Equal, Qt::ControlModifier);
                break;
            case Zoom::KeypadPlus:
                QTest::keyClick(&pane, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
                break;
            case Zoom::CtrlMinus:
                QTest::keyClick(&pane, Qt::Key_Minus, Qt::ControlModifier);
                break;
            case Zoom::CtrlZero:
                QTest::keyClick(&pane, Qt::Key_0, Qt::ControlModifier);
                break;
            case Zoom::Wheel:
                turnWheel(pane, 120, Qt::ControlModifier);
                break;
            }
        }
        QCOMPARE(pane.font().pointSize(), pointSize);
        QCOMPARE(pane.toPlainText(), QStringLiteral("report"));
    }

    // A touchpad turns the wheel in small steps; without Ctrl it scrolls.
    void wheelZoomsInWholeNotchesWithCtrlOnly()
    {
        TForm1 form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto& pane = control<QPlainTextEdit>(form, "Memo1");
        pane.setPlainText(QString(500, u'\n'));
        pane.verticalScrollBar()->setValue(100);

        turnWheel(pane, 60, Qt::ControlModifier);
        QCOMPARE(pane.font().pointSize(), 8);
        turnWheel(pane, 60, Qt::ControlModifier);
        QCOMPARE(pane.font().pointSize(), 9);
        turnWheel(pane, -240, Qt::ControlModifier);
        QCOMPARE(pane.font().pointSize(), 7);

        const int scrolledFrom = pane.verticalScrollBar()->value();
        turnWheel(pane, -120, Qt::NoModifier);
        QCOMPARE(pane.font().pointSize(), 7);
        QVERIFY(pane.verticalScrollBar()->value() > scrolledFrom);
    }

    // Messages quote outside text, which must show as it is and can be
    // selected and copied.
    void errorTextCanBeSelectedAndCopied()
    {
        const QString message =
            "Cannot connect to the database server on <b>arena</b> & co: Connection refused";
        auto driver = twoGamesButPackZero();
        driver->failConnectWith = message.toStdString();
        TForm1 form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString shown;
        QString selected;
        QString copied;
        ModalBoxCloser closer([&] {
            auto* label = QApplication::activeModalWidget()->findChild<QLabel*>("qt_msgbox_label");
            if (!label)
                return;
            shown = label->text();
            label->setFocus();
            QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
            selected = label->selectedText();
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
        });
        clickGo(form);

        QCOMPARE(closer.boxes.size(), std::size_t(1));
        QCOMPARE(shown, message);
        QCOMPARE(selected, message);
        QCOMPARE(copied, message);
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
        std::unique_ptr<TForm1> form;
        QString afterFirst;
        QString afterSecond;
        auto server = std::make_shared<FrozenServer>(arena, [&] {
            onWindowThread(*form, [&] {
                const auto ask = [&] {
                    if (closing)
                        form->close();
                    else
                        QTest::mouseClick(&control<QPushButton>(*form, "btnStop"),
                                          Qt::LeftButton);
                };
                ask();
                afterFirst = control<QLabel>(*form, "Label4").text();
                ask();
                afterSecond = control<QLabel>(*form, "Label4").text();
            });
        });
        server->freezeConnect = whileConnecting;
        server->frozenFetch = whileConnecting ? 0 : frozenFetch;
        form = std::make_unique<TForm1>(Settings{}, loaderFor(server));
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

    // An embedded engine's start cannot be cut short: a second Stop lets the
    // run end once the engine has started, reading nothing.
    void secondStopDuringAnEngineStartReadsNothing()
    {
        auto arena = makeArena([](int) { return 2; });
        std::unique_ptr<TForm1> form;
        QStringList texts;
        std::shared_ptr<FrozenServer> server;
        server = std::make_shared<FrozenServer>(arena, [&] {
            onWindowThread(*form, [&] {
                for (int press = 0; press < 3; ++press) {
                    QTest::mouseClick(&control<QPushButton>(*form, "btnStop"), Qt::LeftButton);
                    texts << control<QLabel>(*form, "Label4").text();
                }
            });
            server->release();  // the engine has started
        });
        server->freezeConnect = true;
        server->cancellableConnect = false;
        form = std::make_unique<TForm1>(Settings{}, loaderFor(server));
        auto& protocol = control<QComboBox>(*form, "Protocol");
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

    // The program's appends leave the operator's caret and selection where
    // they are: a note typed during a run stays whole on a line of its own,
    // and every report line stays whole.
    void appendsLeaveTheOperatorsCaret()
    {
        auto driver = twoGamesButPackZero();
        std::unique_ptr<TForm1> form;
        QString selectedBefore;
        QString selectedAfter;
        form = std::make_unique<TForm1>(
            Settings{}, loaderFor(steppedDriver(driver, [&](long row) {
                // Long enough for the next event point to hand lines over.
                if (row % 300 == 150)
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                if (row == 200 || row == 500 || row == 800)
                    onWindowThread(*form, [&] {
                        auto& pane = control<QPlainTextEdit>(*form, "Memo1");
                        if (row == 200) {
                            typeAtTheEnd(pane, "laser TYP");
                        } else if (row == 500) {
                            QTest::keyClicks(&pane, "E checked");
                            // A selection from the middle to the end.
                            QTextCursor cursor = pane.textCursor();
                            cursor.setPosition(5);
                            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                            pane.setTextCursor(cursor);
                            selectedBefore = pane.textCursor().selectedText();
                        } else {
                            selectedAfter = pane.textCursor().selectedText();
                        }
                    });
            })));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        clickGo(*form);

        QVERIFY(!selectedBefore.isEmpty());
        QCOMPARE(selectedAfter, selectedBefore);
        QStringList lines = paneText(*form).split(u'\n');
        const qsizetype note = lines.indexOf("laser TYPE checked");
        QVERIFY2(note > 0, qPrintable(paneText(*form).left(2000)));
        lines.removeAt(note);
        QCOMPARE(lines.join(u'\n'), runDriverText(driver, 30));
    }

    // A pane the operator emptied starts again at its first line.
    void emptiedPaneGetsNoBlankFirstLine()
    {
        auto driver = makeArena([](int pack) { return pack == 0 ? 2 : 0; });
        TForm1 form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto& pane = control<QPlainTextEdit>(form, "Memo1");
        clickGo(form);
        pane.setFocus();
        QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&pane, Qt::Key_Delete);
        QCOMPARE(paneText(form), QString());
        clickGo(form);
        QVERIFY(paneText(form).startsWith("Pack 0: game   1 at"));
        QCOMPARE(paneText(form), runDriverText(driver, 30));
    }

    // Return and keypad Enter press Go in the fields that have no use for
    // them and on Go itself (the default button), and Stop on Stop; in the
    // pane they break the line.
    void returnPressesTheButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("host, Return") << "HostName" << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("host, Enter") << "HostName" << int(Qt::Key_Enter) << 1 << false;
        QTest::newRow("protocol, Return") << "Protocol" << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("threshold, Return") << "Threshold" << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("threshold, Enter") << "Threshold" << int(Qt::Key_Enter) << 1 << false;
        QTest::newRow("Go, Return") << "btnGo" << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("Go, Enter") << "btnGo" << int(Qt::Key_Enter) << 1 << false;
        QTest::newRow("Stop, Return") << "btnStop" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("Stop, Enter") << "btnStop" << int(Qt::Key_Enter) << 0 << true;
        QTest::newRow("pane, Return") << "Memo1" << int(Qt::Key_Return) << 0 << false;
    }

    void returnPressesTheButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, runs);
        QFETCH(bool, stopped);
        auto driver = makeArena([](int) { return 0; });
        TForm1 form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWidget& target = control<QWidget>(form, qPrintable(focus));
        target.setFocus();
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(focused, Qt::Key(key), modifiers);
        QCOMPARE(driver->connects, runs);
        QCOMPARE(form.stopRequested(), stopped);
    }

    // The mnemonics of the captions take the focus to their fields.
    void mnemonicsReachTheFields_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        QTest::newRow("Alt+D") << int(Qt::Key_D) << "HostName";
        QTest::newRow("Alt+P") << int(Qt::Key_P) << "Protocol";
        QTest::newRow("Alt+H") << int(Qt::Key_H) << "Threshold";
    }

    void mnemonicsReachTheFields()
    {
        QFETCH(int, key);
        QFETCH(QString, field);
        TForm1 form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        control<QPushButton>(form, "btnStop").setFocus();
        QTest::keyClick(&form, Qt::Key(key), Qt::AltModifier);
        QWidget* focused = QApplication::focusWidget();
        QWidget& expected = control<QWidget>(form, qPrintable(field));
        QVERIFY2(focused == &expected || expected.isAncestorOf(focused),
                 qPrintable(focused ? focused->objectName() : QStringLiteral("none")));
    }

    // Tab reaches the error's text, Shift+End and Ctrl+A select it, Ctrl+C
    // copies the selection, and with nothing selected the whole message.
    void errorTextCanBeCopiedFromTheKeyboard()
    {
        // Short enough to stay on one line of the box.
        const QString message = "Cannot connect: Connection refused";
        auto driver = twoGamesButPackZero();
        driver->failConnectWith = message.toStdString();
        TForm1 form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString copiedWithNothingSelected;
        QString focusAfterTab;
        QString selectedByShiftEnd;
        QString selectedByCtrlA;
        QString copiedSelection;
        // Keys go to the box's focus widget, as the box's window would send
        // them, whether or not the platform made it the active window.
        ModalBoxCloser closer([&] {
            QWidget* box = QApplication::activeModalWidget();
            auto* button = box->findChild<QPushButton*>();
            if (!button)
                return;
            button->setFocus();
            const auto key = [box](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
                QTest::keyClick(box->focusWidget(), key, modifiers);
            };
            const auto copy = [&key] {
                QGuiApplication::clipboard()->clear();
                key(Qt::Key_C, Qt::ControlModifier);
                return QGuiApplication::clipboard()->text();
            };
            copiedWithNothingSelected = copy();
            key(Qt::Key_Tab);
            focusAfterTab = box->focusWidget()->objectName();
            auto* label = qobject_cast<QLabel*>(box->focusWidget());
            if (!label)
                return;
            key(Qt::Key_Home);
            key(Qt::Key_End, Qt::ShiftModifier);
            selectedByShiftEnd = label->selectedText();
            // Ctrl+A also from the button.
            key(Qt::Key_Home);
            key(Qt::Key_Tab, Qt::ShiftModifier);
            key(Qt::Key_A, Qt::ControlModifier);
            selectedByCtrlA = label->selectedText();
            copiedSelection = copy();
        });
        clickGo(form);

        QCOMPARE(closer.boxes.size(), std::size_t(1));
        QCOMPARE(copiedWithNothingSelected, message);
        QCOMPARE(focusAfterTab, QStringLiteral("qt_msgbox_label"));
        QCOMPARE(selectedByShiftEnd, message);
        QCOMPARE(selectedByCtrlA, message);
        QCOMPARE(copiedSelection, message);
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::MainFormTest)
#include "MainFormTest.moc"
