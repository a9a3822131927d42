// The sensor map and Save… in the window, over in-memory rows: where their
// buttons sit, the map filling while a run goes on and kept until the next
// Go, Enter on a cell bringing that pack's lines into view, the file dialog
// choosing the format, the run's end in the JSON document (complete,
// stopped, failed), and a write that fails. The documents themselves are
// compared with quarnel-report's in WindowFindingsServerTest.

#include <QAccessible>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWindow>
#include <chrono>
#include <thread>

#include "FindingsTestSupport.h"
#include "WindowTestSupport.h"
#include "window/MainWindow.h"
#include "window/SensorMap.h"

namespace quarnel::testing {

namespace {

// Pack p plays two games of 31 front hits: every game above the default
// threshold, so its other tested zones are silent in both.
std::shared_ptr<MemoryDriver> twoGamesEach()
{
    return makeArena([](int) { return 2; });
}

constexpr int rowsPerPack = 2 * 31;

}  // namespace

class WindowFindingsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // In the free space of the top row, right of the protocol list; outside
    // the tab chain (MainWindowTest checks that), reached by their mnemonics.
    void buttonsSitInTheFreeSpaceOfTheTopRow()
    {
        MainWindow form(Settings{}, loaderFor(twoGamesEach()));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto& mapButton = control<QPushButton>(form, "sensorMapButton");
        auto& saveButton = control<QPushButton>(form, "saveButton");
        QCOMPARE(mapButton.text(), QStringLiteral("Sensor &map…"));
        QCOMPARE(saveButton.text(), QStringLiteral("&Save…"));
        const auto placeOf = [&form](const QWidget& widget) {
            return QRect(widget.mapTo(&form, QPoint(0, 0)), widget.size());
        };
        const QRect protocol = placeOf(control<QWidget>(form, "protocolBox"));
        for (const QPushButton* button : {&mapButton, &saveButton}) {
            const QRect place = placeOf(*button);
            QVERIFY(place.left() > protocol.right());
            QVERIFY(place.top() < protocol.bottom() && place.bottom() > protocol.top());
            QVERIFY(place.bottom() < placeOf(control<QWidget>(form, "outputPane")).top());
            for (const char* name : {"hostLabel", "hostField", "protocolLabel", "protocolBox", "thresholdLabel",
                                     "thresholdField", "thresholdUnitLabel", "goButton", "stopButton", "progressBar",
                                     "statusLabel"})
                QVERIFY2(!place.intersects(placeOf(control<QWidget>(form, name))), name);
        }
        QVERIFY(!placeOf(mapButton).intersects(placeOf(saveButton)));
        // As high as Go and Stop, 15 pixels right of the protocol list and 7
        // apart, their text whole; a screen reader names them by it.
        QCOMPARE(placeOf(mapButton).topLeft(), QPoint(protocol.right() + 1 + 15, 6));
        QCOMPARE(placeOf(saveButton).topLeft(), placeOf(mapButton).topRight() + QPoint(8, 0));
        for (QPushButton* button : {&mapButton, &saveButton}) {
            QCOMPARE(button->height(), 25);
            QVERIFY(button->width() >= std::max(57, button->sizeHint().width()));
            QCOMPARE(button->focusPolicy(), Qt::ClickFocus);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), QString(button->text()).remove(u'&'));
        }

        // Nothing to save before the first run; the map is one window of its
        // own, not modal, the same at every click.
        QVERIFY(!saveButton.isEnabled());
        QVERIFY(mapButton.isEnabled());
        auto* map = form.findChild<SensorMap*>();
        QVERIFY(map && !map->isVisible());
        // A mnemonic clicks its button a moment later.
        QTest::keyClick(&form, Qt::Key_M, Qt::AltModifier);
        QTRY_VERIFY(map->isVisible());
        QVERIFY(map->isWindow());
        QCOMPARE(map->windowModality(), Qt::NonModal);
        // A screen reader names the map's table, the pane and the progress bar.
        for (const char* name : {"sensors", "outputPane", "progressBar"})
            QVERIFY2(!control<QWidget>(form, name).accessibleName().isEmpty(), name);
        // Within the screen, off the window's controls.
        const QWidget& controls = control<QWidget>(form, "topPanel");
        QVERIFY(form.screen()->availableGeometry().contains(map->frameGeometry()));
        QVERIFY(!map->frameGeometry().intersects(
            QRect(controls.mapToGlobal(QPoint(0, 0)), controls.size())));
        map->close();
        mapButton.click();
        QVERIFY(map->isVisible());
        QCOMPARE(form.findChildren<SensorMap*>().size(), 1);
        clickGo(form);
        QVERIFY(saveButton.isEnabled());
    }

    // After a run the map opens in front of the window and stays there, its
    // zone headers whole whatever the screen, off the window's controls;
    // sorted and opened again, at the same size. Run on the screens of
    // 1366x768 and 1920x1080 too (tests/window/CMakeLists.txt).
    void mapOpensWholeAboveTheWindow()
    {
        MainWindow form(Settings{}, loaderFor(twoGamesEach()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        clickGo(form);
        SensorMap& map = sensorMap(form);
        const QRect available = form.screen()->availableGeometry();
        if (available.width() < map.sizeForRows(8).width() + 8)
            QSKIP("The screen is narrower than the map's headers.");
        control<QPushButton>(form, "sensorMapButton").click();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QVERIFY(map.windowHandle() && map.windowHandle()->transientParent() == form.windowHandle());
        const auto* table = map.findChild<QTableView*>();
        const QHeaderView* header = table->horizontalHeader();
        for (int column = 1; column < map.model().columnCount(); ++column)
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(map.model().headerData(column, Qt::Horizontal).toString()));
        const QWidget& controls = control<QWidget>(form, "topPanel");
        QVERIFY(available.contains(map.frameGeometry()));
        QVERIFY(!map.frameGeometry().intersects(
            QRect(controls.mapToGlobal(QPoint(0, 0)), controls.size())));

        const QSize opened = map.size();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        QVERIFY(header->isSortIndicatorShown());
        map.close();
        control<QPushButton>(form, "sensorMapButton").click();
        // Once fitted to its frame, as at the first opening.
        QTRY_COMPARE(map.size(), opened);
    }

    // A look at the map while pack 12 is being read, after a hand-over of
    // lines during pack 10: the packs read so far are there already.
    void mapFillsDuringTheRunAndStaysUntilTheNextGo()
    {
        std::unique_ptr<MainWindow> form;
        int rowsDuringRun = -1;
        QStringList firstRowDuringRun;
        bool saveDuringRun = true;
        int rowsAtNextGo = -1;
        QString headlineDuringRun;
        QString headlineAtNextGo;
        auto driver = steppedDriver(twoGamesEach(), [&](long row) {
            if (row == 10 * rowsPerPack + 1) {
                // Longer than the run waits between two hand-overs.
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
            } else if (row == 12 * rowsPerPack + 1) {
                onWindowThread(*form, [&] {
                    const SensorMapModel& model = sensorMap(*form).model();
                    rowsDuringRun = model.rowCount();
                    if (rowsDuringRun > 0)
                        firstRowDuringRun = rowTexts(model, 0);
                    headlineDuringRun = model.headline();
                    saveDuringRun = control<QPushButton>(*form, "saveButton").isEnabled();
                });
            } else if (row == packCount * rowsPerPack + 1) {
                onWindowThread(*form, [&] {
                    rowsAtNextGo = sensorMap(*form).model().rowCount();
                    headlineAtNextGo = sensorMap(*form).model().headline();
                });
            }
        });
        form = std::make_unique<MainWindow>(Settings{}, loaderFor(driver));
        SensorMap& map = sensorMap(*form);
        QCOMPARE(map.model().headline(),
                 QStringLiteral("Press Go: the map fills while the run reads the packs."));
        control<QPushButton>(*form, "sensorMapButton").click();
        clickGo(*form);

        QVERIFY2(rowsDuringRun >= 10 && rowsDuringRun <= 12, qPrintable(QString::number(rowsDuringRun)));
        QVERIFY(!saveDuringRun);
        QVERIFY2(headlineDuringRun.contains(QRegularExpression(" · reading pack 1[0-3] of 60$")),
                 qPrintable(headlineDuringRun));
        const SensorMapModel& model = map.model();
        QCOMPARE(model.rowCount(), packCount);
        QCOMPARE(firstRowDuringRun, rowTexts(model, 0));
        // Front hits in both games and no other zone hit on any pack: no
        // silence is unusual where the zone takes nothing, all are fine.
        const QStringList row = rowTexts(model, 59);
        QCOMPARE(row.front(), QStringLiteral("Pack 59"));
        QCOMPARE(row.count(SensorMapModel::stateMark(SensorState::fine) + " 2"), 4);
        QCOMPARE(row.count(SensorMapModel::stateMark(SensorState::fine) + " 0"), row.size() - 5);
        QVERIFY(model.index(0, 1).data(Qt::ToolTipRole).toString().startsWith("Pack 0, "));
        QCOMPARE(model.headline(), QStringLiteral("0 dead, 0 weak, 0 silent of 300 sensors · "
                                                  "threshold 30 · dead after 5 games · run complete"));

        // Kept after the run and open across runs; the next Go starts an
        // empty map.
        QCOMPARE(model.rowCount(), packCount);
        clickGo(*form);
        QCOMPARE(rowsAtNextGo, 0);
        QVERIFY2(headlineAtNextGo.endsWith(" · reading pack 1 of 60") ||
                     headlineAtNextGo.endsWith(" · connecting"),
                 qPrintable(headlineAtNextGo));
        QCOMPARE(model.rowCount(), packCount);
        QVERIFY(map.isVisible());
    }

    // Enter on a cell shows the first line of the pack's games at the top
    // of the pane, with the caret on it: in the second run, after text the
    // operator typed.
    void enterOnACellShowsThePackLines()
    {
        MainWindow form(Settings{}, loaderFor(twoGamesEach()));
        form.resize(1016, 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto& pane = control<QPlainTextEdit>(form, "outputPane");
        clickGo(form);
        pane.moveCursor(QTextCursor::End);
        pane.insertPlainText("typed\nby the operator\n");
        clickGo(form);
        pane.moveCursor(QTextCursor::End);

        SensorMap& map = sensorMap(form);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        for (const int pack : {30, 0, 59}) {
            setCurrentCell(map, pack, 1);
            QTest::keyClick(map.findChild<QTableView*>(), Qt::Key_Return);
            const QTextBlock block = pane.textCursor().block();
            QVERIFY2(block.text().startsWith(QStringLiteral("Pack %1:").arg(pack)),
                     qPrintable(block.text()));
            QVERIFY(!block.previous().text().startsWith(QStringLiteral("Pack %1:").arg(pack)));
            // In the second run's lines.
            QVERIFY(block.blockNumber() > pane.document()->find("by the operator").blockNumber());
            QCOMPARE(pane.cursorForPosition(QPoint(1, 1)).block().blockNumber(),
                     block.blockNumber());
        }
    }

    // The jump keeps to the pack's first line when the operator has typed
    // lines above it since: at the pane's start, within an earlier pack's
    // lines, and at the start of the pack's own first line.
    void jumpFollowsLinesTypedAbove()
    {
        MainWindow form(Settings{}, loaderFor(twoGamesEach()));
        auto& pane = control<QPlainTextEdit>(form, "outputPane");
        clickGo(form);
        QTextDocument& document = *pane.document();
        const auto typeBefore = [&](const QString& lineStart, const QString& text) {
            QTextCursor cursor(document.find(lineStart).block());
            cursor.insertText(text);
        };
        typeBefore("Pack 0: game", "typed\nat the top\n");
        typeBefore("Pack 10: game 1002", "within pack 10\n");
        typeBefore("Pack 59: game", "\n");

        SensorMap& map = *form.findChild<SensorMap*>();
        for (const int pack : {30, 0, 59, 10, 11}) {
            emit map.packActivated(pack);
            const QTextBlock block = pane.textCursor().block();
            QVERIFY2(block.text().startsWith(QStringLiteral("Pack %1: game %2 ")
                                                 .arg(pack)
                                                 .arg(100 * pack + 1, 3)),
                     qPrintable(QStringLiteral("pack %1: %2").arg(pack).arg(block.text())));
        }
    }

    // The filter names the format, a suffix typed by the operator wins, and
    // the filter's suffix is added to a name without one.
    void saveDialogChoosesTheFormat_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("savedAs");
        QTest::addColumn<QString>("format");
        QTest::newRow("text") << "Text (*.txt)" << "run" << "run.txt" << "text";
        QTest::newRow("json") << "JSON (*.json)" << "run" << "run.json" << "json";
        QTest::newRow("csv") << "CSV (*.csv)" << "run" << "run.csv" << "csv";
        QTest::newRow("typed suffix") << "Text (*.txt)" << "typed.json" << "typed.json" << "json";
    }

    void saveDialogChoosesTheFormat()
    {
        QFETCH(QString, filter);
        QFETCH(QString, name);
        QFETCH(QString, savedAs);
        QFETCH(QString, format);
        QTemporaryDir dir;
        MainWindow form(Settings{}, loaderFor(twoGamesEach()));
        clickGo(form);

        const std::optional<QByteArray> saved =
            save(form, filter, dir.filePath(name), dir.filePath(savedAs));
        QVERIFY(saved);
        if (format == "text") {
            // The report's lines as the pane shows them, then the digest.
            const QString pane = control<QPlainTextEdit>(form, "outputPane").toPlainText();
            const QString text = QString::fromUtf8(*saved);
            QVERIFY(text.startsWith(pane));
            QCOMPARE(text.mid(pane.size()),
                     QStringLiteral("\nPeriod: all games; 120 games read.\n"
                                    "Dead sensors (no hit for longer than chance allows): 0\n"
                                    "Weak sensors (far below the same zone on the other packs, or "
                                    "below their own past): 0\n"));
        } else if (format == "json") {
            const QJsonObject document = QJsonDocument::fromJson(*saved).object();
            QCOMPARE(document["packs"].toArray().size(), packCount);
            QCOMPARE(document["protocol"].toString(), QStringLiteral("mysql"));
        } else {
            QVERIFY(saved->startsWith("pack,label,zone,games,"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{savedAs});
    }

    // What the JSON says of the run's end: whole, stopped, the error box's
    // message, or for a run ended at once by a second Stop (no box) what
    // quarnel-report's document says of that end.
    void savedRunTellsHowItEnded_data()
    {
        QTest::addColumn<int>("stopAtRow");
        QTest::addColumn<int>("stops");
        QTest::addColumn<int>("failingPack");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("packs");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("mapEnd");
        const QString box = QStringLiteral("the error box's");
        QTest::newRow("complete") << 0 << 1 << -1 << true << packCount << QString()
                                  << "run complete";
        // The run takes the stop at its next event point: in pack 3 or at
        // the first row of pack 4.
        QTest::newRow("stopped") << 3 * rowsPerPack + 5 << 1 << -1 << false << -1 << QString()
                                 << "stopped in pack";
        QTest::newRow("failed") << 0 << 1 << 3 << false << 4 << box
                                << "ended by an error in pack 4 of 60";
        QTest::newRow("ended now") << 3 * rowsPerPack + 5 << 2 << -1 << false << -1
                                   << "stopped at once; the document holds what was read up to then"
                                   << "stopped in pack";
    }

    void savedRunTellsHowItEnded()
    {
        QFETCH(int, stopAtRow);
        QFETCH(int, stops);
        QFETCH(int, failingPack);
        QFETCH(bool, complete);
        QFETCH(int, packs);
        QFETCH(QString, error);
        QFETCH(QString, mapEnd);
        auto arena = twoGamesEach();
        if (failingPack >= 0)
            arena->results[packEventsSql(failingPack)].failAt = 40;
        std::unique_ptr<MainWindow> form;
        auto driver = steppedDriver(arena, [&](long row) {
            if (row == stopAtRow)
                onWindowThread(*form, [&] {
                    for (int i = 0; i < stops; ++i)
                        form->requestStop();
                });
        });
        form = std::make_unique<MainWindow>(Settings{}, loaderFor(driver));
        QStringList boxes;
        {
            ModalBoxCloser closer;
            clickGo(*form);
            for (const auto& box : closer.boxes)
                boxes << box.text;
        }
        QCOMPARE(boxes.size(), failingPack >= 0 ? 1 : 0);

        const QString path = dir_.filePath(QStringLiteral("end-%1.json").arg(QTest::currentDataTag()));
        const std::optional<QByteArray> saved = save(*form, "JSON (*.json)", path, path);
        QVERIFY(saved);
        const QJsonObject document = QJsonDocument::fromJson(*saved).object();
        QCOMPARE(document["complete"].toBool(), complete);
        const auto packsSaved = document["packs"].toArray().size();
        if (packs < 0)
            QVERIFY2(packsSaved == 4 || packsSaved == 5, qPrintable(QString::number(packsSaved)));
        else
            QCOMPARE(packsSaved, packs);
        if (error.isEmpty())
            QVERIFY(document["error"].isNull());
        else
            QCOMPARE(document["error"].toString(), boxes.isEmpty() ? error : boxes[0]);
        QCOMPARE(document["threshold"].toInt(), 30);
        QCOMPARE(document["dead_after"].toInt(), 5);
        QVERIFY(document["since"].isNull());
        // The map's headline says the same end; a stopped run, in the last
        // pack that the document has (the run goes on through the loop
        // without reading the rest).
        const QString headline = sensorMap(*form).model().headline();
        if (mapEnd == QLatin1String("stopped in pack"))
            mapEnd += QStringLiteral(" %1 of 60").arg(packsSaved);
        QCOMPARE(headline.section(" · ", -1), mapEnd);
    }

    // A run that failed while connecting has no report lines: Save as text
    // says so and writes nothing; as JSON it keeps the reason.
    void runThatReadNothingHasNoTextToSave()
    {
        auto arena = twoGamesEach();
        arena->failConnectWith = "Cannot connect to the database server: refused.";
        MainWindow form(Settings{}, loaderFor(arena));
        {
            ModalBoxCloser closer;
            clickGo(form);
        }
        QTemporaryDir dir;
        QStringList boxes;
        QVERIFY(!save(form, "Text (*.txt)", dir.filePath("run.txt"), dir.filePath("run.txt"), &boxes));
        QCOMPARE(boxes, QStringList{"The last run read nothing, so its report has no lines: there is "
                                    "nothing to save as text. Save it as JSON to keep why the run "
                                    "ended."});
        QVERIFY(QDir(dir.path()).isEmpty());
        const std::optional<QByteArray> json =
            save(form, "JSON (*.json)", dir.filePath("run.json"), dir.filePath("run.json"));
        QVERIFY(json);
        QCOMPARE(QJsonDocument::fromJson(*json).object()["error"].toString(),
                 QStringLiteral("Cannot connect to the database server: refused."));
    }

    // A file that cannot be written: the error box names it and why;
    // cancelling the dialog writes nothing either.
    void failedOrCancelledSaveWritesNothing()
    {
        MainWindow form(Settings{}, loaderFor(twoGamesEach()));
        clickGo(form);
        const QString missing = dir_.filePath("no-such-folder/run.csv");
        QStringList boxes;
        QVERIFY(!save(form, "CSV (*.csv)", missing, missing, &boxes));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith("Cannot save the report to '" + missing + "': "),
                 qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains("No such file or directory"), qPrintable(boxes[0]));
        // A name as typed is quoted as database text is: nothing in it
        // drives a terminal or breaks the line.
        boxes.clear();
        const QString typed = dir_.filePath(QStringLiteral("no\x1b[2J\nfolder/run.csv"));
        QVERIFY(!save(form, "CSV (*.csv)", typed, typed, &boxes));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith("Cannot save the report to '" + dir_.path() +
                                     "/no\\x1B[2J\\nfolder/run.csv': "),
                 qPrintable(boxes[0]));

        QTemporaryDir dir;
        QVERIFY(!save(form, "Text (*.txt)", QString(), dir.filePath("quarnel-report.txt"), &boxes));
        QVERIFY(boxes.isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::WindowFindingsTest)
#include "WindowFindingsTest.moc"
