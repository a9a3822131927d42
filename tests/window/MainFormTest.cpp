// The window over in-memory rows: its defaults and layout, the pane's
// batched output, Stop, the busy state, the error box and closing during a
// run. Each run's expected pane text comes from the run driver alone over
// the same rows, so these tests check what the window adds.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "WindowTestSupport.h"
#include "app/MainForm.h"

namespace quarnel::testing {

namespace {

template <typename Widget>
Widget& control(QWidget& form, const char* name)
{
    auto* widget = form.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("the window has no %s", name);
    return *widget;
}

QString paneText(QWidget& form)
{
    return control<QPlainTextEdit>(form, "Memo1").toPlainText();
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

}  // namespace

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
        QCOMPARE(entries, QStringList({"mysql", "mysql-4.1", "mysql-5", "mysqld-4.1", "mysqld-5",
                                       "firebird-1.0", "firebird-1.5", "firebird-2.0",
                                       "firebirdd-1.5", "firebirdd-2.0", "interbase-5",
                                       "interbase-6"}));
        QVERIFY(!protocol.isEditable());
        QCOMPARE(protocol.maxVisibleItems(), 20);
        auto& threshold = control<QSpinBox>(form, "Threshold");
        QCOMPARE(threshold.text(), QStringLiteral("30"));
        QCOMPARE(form.threshold(), 30);
        QCOMPARE(paneText(form), QString());
        QVERIFY(control<QPushButton>(form, "btnGo").isEnabled());
        QVERIFY(control<QPushButton>(form, "btnStop").isEnabled());
        QVERIFY(!form.stopRequested());
        QCOMPARE(control<QLabel>(form, "Label2").text(),
                 QStringLiteral("Pack must have been hit at least "));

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
            {"Label2", {8, 43, 159, 13}},  {"Threshold", {176, 40, 57, 22}},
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
        QTest::addColumn<qint64>("pumpInterval");
        QTest::addColumn<QString>("typedBefore");
        QTest::addColumn<int>("runs");
        QTest::newRow("a batch at every row") << qint64(0) << "" << 1;
        QTest::newRow("batches every 10 ms") << qint64(10) << "" << 1;
        QTest::newRow("runs accumulate") << qint64(0) << "" << 3;
        QTest::newRow("after the operator's text") << qint64(0) << "note" << 1;
    }

    void paneShowsEveryLineOfEveryRun()
    {
        QFETCH(qint64, pumpInterval);
        QFETCH(QString, typedBefore);
        QFETCH(int, runs);
        auto driver = twoGamesButPackZero();
        TForm1 form(Settings{}, loaderFor(driver));
        form.setEventPumpInterval(pumpInterval);
        control<QPlainTextEdit>(form, "Memo1").setPlainText(typedBefore);

        const QString oneRun = runDriverText(driver, 30);
        QStringList expected;
        if (!typedBefore.isEmpty())
            expected << typedBefore;
        for (int run = 0; run < runs; ++run) {
            clickGo(form);
            expected << oneRun;
        }
        QCOMPARE(paneText(form), expected.join(u'\n'));
    }

    void stopFinishesTheGameInProgress()
    {
        auto driver = makeArena([](int) { return 3; });
        // The 6th row of pack 2's second game.
        constexpr long stopRow = 2 * 3 * 31 + 31 + 6;
        TForm1 form(Settings{}, loaderFor(steppedDriver(driver, [&](long row) {
                        if (row == stopRow)
                            QTimer::singleShot(0, &form, [&form] {
                                QTest::mouseClick(&control<QPushButton>(form, "btnStop"),
                                                  Qt::LeftButton);
                            });
                    })));
        form.setEventPumpInterval(0);
        clickGo(form);

        const QString pane = paneText(form);
        QCOMPARE(pane, runDriverText(driver, 30, stopRow));
        QVERIFY(pane.contains("Pack 2: game 202 at"));
        QVERIFY(!pane.contains("Pack 2: game 203 at"));
        QVERIFY(!pane.contains("Pack 3: game"));
        // Pack 2's empty line, one for each later pack, the summary's own.
        QVERIFY(pane.contains("no hits on the back." + QString(1 + 59, u'\n') + " Pack"));
        QVERIFY(control<QPushButton>(form, "btnGo").isEnabled());
    }

    void goIsDisabledAndTheCursorBusyDuringARun()
    {
        auto driver = twoGamesButPackZero();
        struct Seen {
            bool busyCursor;
            bool goEnabled;
        };
        std::vector<Seen> seen;
        TForm1 form(Settings{}, loaderFor(steppedDriver(driver, [&](long row) {
                        const QCursor* cursor = QApplication::overrideCursor();
                        seen.push_back({cursor && cursor->shape() == Qt::WaitCursor,
                                        control<QPushButton>(form, "btnGo").isEnabled()});
                        if (row == 40)  // a press of the disabled Go starts no second run
                            QTimer::singleShot(0, &form, [&form] { clickGo(form); });
                    })));
        form.setEventPumpInterval(0);
        QVERIFY(!QApplication::overrideCursor());
        clickGo(form);

        QCOMPARE(seen.size(), std::size_t(59 * 2 * 31));
        for (const Seen& row : seen) {
            QVERIFY(row.busyCursor);
            QVERIFY(!row.goEnabled);
        }
        QCOMPARE(driver->connects, 1);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(control<QPushButton>(form, "btnGo").isEnabled());
    }

    void errorIsShownAfterTheCleanUp_data()
    {
        QTest::addColumn<QString>("connectError");
        QTest::addColumn<int>("failingPack");
        QTest::addColumn<QString>("message");
        QTest::newRow("failed connect")
            << "Cannot connect to the database server on localhost: Connection refused" << -1
            << "Cannot connect to the database server on localhost: Connection refused";
        QTest::newRow("failed scan") << "" << 3
                                     << "Reading the query result failed: Lost connection";
    }

    void errorIsShownAfterTheCleanUp()
    {
        QFETCH(QString, connectError);
        QFETCH(int, failingPack);
        QFETCH(QString, message);
        auto driver = twoGamesButPackZero();
        driver->failConnectWith = connectError.toStdString();
        if (failingPack >= 0)
            driver->results[packEventsSql(failingPack)].failAt = 40;
        const QString expected = runDriverText(driver, 30);
        QCOMPARE(expected.isEmpty(), failingPack < 0);  // no line after a failed connect

        TForm1 form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        struct AtBox {
            QString pane;
            bool busyCursor;
            bool goEnabled;
        } atBox{};
        ModalBoxCloser closer([&] {
            atBox = {paneText(form), QApplication::overrideCursor() != nullptr,
                     control<QPushButton>(form, "btnGo").isEnabled()};
        });
        clickGo(form);

        QCOMPARE(closer.boxes.size(), std::size_t(1));
        QCOMPARE(closer.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(closer.boxes[0].title, QCoreApplication::applicationName());
        QCOMPARE(closer.boxes[0].text, message);
        QCOMPARE(atBox.pane, expected);
        QVERIFY(!atBox.busyCursor);
        QVERIFY(atBox.goEnabled);
        QCOMPARE(paneText(form), expected);

        // The window works as before.
        driver->failConnectWith.clear();
        driver->results[packEventsSql(3)].failAt = -1;
        clickGo(form);
        QCOMPARE(closer.boxes.size(), std::size_t(1));
        QVERIFY(paneText(form).endsWith(runDriverText(driver, 30)));
    }

    void closingDuringARunWaitsForItsEnd()
    {
        auto driver = twoGamesButPackZero();
        constexpr long closeRow = 100;
        bool hiddenDuringRun = false;
        TForm1 form(Settings{}, loaderFor(steppedDriver(driver, [&](long row) {
                        if (row == closeRow)
                            QTimer::singleShot(0, &form, [&form] { form.close(); });
                        if (row > closeRow && !form.isVisible())
                            hiddenDuringRun = true;
                    })));
        form.setEventPumpInterval(0);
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
        QVERIFY(!form.isVisible());
        QCOMPARE(paneText(form), runDriverText(driver, 30));
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::MainFormTest)
#include "MainFormTest.moc"
