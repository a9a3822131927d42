// The main window as it opens, over in-memory rows: its defaults, the
// places of its controls and its first place on the screen, the labels that
// name the fields, the shipped icon, and the keyboard (Tab, Return and
// Enter, Esc between runs, the mnemonics). Runs, Stop and the pane's text
// have test files of their own (MainWindowRunTest, MainWindowStopTest,
// MainWindowTextTest).

#include <QAccessible>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "MainWindowTestSupport.h"
#include "gamedb/Protocols.h"
#include "window/MainWindow.h"
#include "window/WindowPlacement.h"

namespace quarnel::testing {

namespace {

// A label's text as it shows, without the '&' that marks its mnemonic.
QString shownText(const QLabel& label)
{
    QString text = label.text();
    const qsizetype mark = text.indexOf(u'&');
    return mark < 0 ? text : text.remove(mark, 1);
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void freshWindowShowsTheDefaults()
    {
        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        QCOMPARE(form.windowTitle(), QStringLiteral("Quarnel"));
        QCOMPARE(control<QLineEdit>(form, "hostField").text(), QStringLiteral("localhost"));
        auto& protocol = control<QComboBox>(form, "protocolBox");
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
        auto& threshold = control<QSpinBox>(form, "thresholdField");
        QCOMPARE(threshold.text(), QStringLiteral("30"));
        QCOMPARE(form.threshold(), 30);
        QCOMPARE(paneText(form), QString());
        QVERIFY(control<QPushButton>(form, "goButton").isEnabled());
        QVERIFY(control<QPushButton>(form, "stopButton").isEnabled());
        QVERIFY(!form.stopRequested());
        // The mnemonic's '&' only underlines its letter.
        QCOMPARE(shownText(control<QLabel>(form, "hostLabel")), QStringLiteral("Database machine:"));
        QCOMPARE(shownText(control<QLabel>(form, "protocolLabel")), QStringLiteral("Protocol:"));
        QCOMPARE(shownText(control<QLabel>(form, "thresholdLabel")),
                 QStringLiteral("Pack must have been hit at least "));
        QCOMPARE(shownText(control<QLabel>(form, "thresholdUnitLabel")), QStringLiteral("times to count."));

        const QFont paneFont = control<QPlainTextEdit>(form, "outputPane").font();
        QCOMPARE(paneFont.family(), QStringLiteral("Courier"));
        QCOMPARE(paneFont.pointSize(), 8);
        QVERIFY(paneFont.fixedPitch());
        QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form.font().pointSize(), 8);
    }

    void tabVisitsTheFieldsInOrder()
    {
        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        control<QLineEdit>(form, "hostField").setFocus();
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
        QCOMPARE(visited, QStringList({"hostField", "protocolBox", "thresholdField", "goButton", "stopButton",
                                       "outputPane", "hostField"}));
    }

    // Places at 96 dpi; only outputPane follows the window's size, and the
    // status right of the progress bar its width. The fields start 176
    // pixels from the left, or right of the widest label where the font at
    // hand makes it wider than the 166 pixels left for it; every label shows
    // its whole text before its field, centred on it.
    void memoFollowsTheWindowAndTheRestStays()
    {
        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto placeOf = [&form](const char* name) {
            QWidget& widget = control<QWidget>(form, name);
            return QRect(widget.mapTo(&form, QPoint(0, 0)), widget.size());
        };
        // What no font changes: the controls' sizes and tops.
        const std::vector<std::pair<const char*, QRect>> sizes = {
            {"hostField", {0, 8, 121, 21}},      {"protocolBox", {0, 8, 145, 21}},
            {"thresholdField", {0, 40, 59, 22}}, {"goButton", {0, 72, 57, 25}},
            {"stopButton", {0, 72, 57, 25}},     {"findingsButtons", {0, 6, 0, 25}},
        };
        // Neighbours in a row, left to right, and the pixels between them.
        const std::vector<std::tuple<const char*, const char*, int>> gaps = {
            {"hostLabel", "hostField", 2},         {"hostField", "protocolLabel", 23},
            {"protocolLabel", "protocolBox", 4},   {"protocolBox", "findingsButtons", 15},
            {"thresholdLabel", "thresholdField", 2}, {"thresholdField", "thresholdUnitLabel", 1},
            {"goButton", "stopButton", 7},
        };
        // Each label and its field.
        const std::vector<std::pair<const char*, const char*>> labels = {
            {"hostLabel", "hostField"},
            {"protocolLabel", "protocolBox"},
            {"thresholdLabel", "thresholdField"},
            {"thresholdUnitLabel", "thresholdField"},
        };
        const int widestLabel = std::max(control<QLabel>(form, "hostLabel").sizeHint().width(),
                                         control<QLabel>(form, "thresholdLabel").sizeHint().width());
        const int fieldsLeft = std::max(176, 8 + widestLabel + 2);
        std::map<QString, QRect> first;
        for (const QSize grow : {QSize(0, 0), QSize(300, 200), QSize(-200, -100)}) {
            form.resize(QSize(1016, 639) + grow);
            QCoreApplication::processEvents();
            for (const auto& [name, place] : sizes) {
                QCOMPARE(placeOf(name).top(), place.top());
                QCOMPARE(placeOf(name).height(), place.height());
                if (place.width() > 0)
                    QCOMPARE(placeOf(name).width(), place.width());
            }
            for (const char* name : {"hostField", "thresholdField", "goButton"})
                QCOMPARE(placeOf(name).left(), fieldsLeft);
            QCOMPARE(placeOf("hostLabel").left(), 8);
            QCOMPARE(placeOf("thresholdLabel").left(), 8);
            for (const auto& [left, right, gap] : gaps)
                QVERIFY2(placeOf(left).right() + 1 + gap == placeOf(right).left(),
                         qPrintable(QStringLiteral("%1 %2 pixels before %3: %4 and %5")
                                        .arg(left)
                                        .arg(gap)
                                        .arg(right)
                                        .arg(placeOf(left).right())
                                        .arg(placeOf(right).left())));
            for (const auto& [label, field] : labels) {
                auto& text = control<QLabel>(form, label);
                QVERIFY2(text.width() >= text.sizeHint().width(), label);
                QCOMPARE(placeOf(label).center().y(), placeOf(field).center().y());
            }
            // Where the controls were in the first size, they stay.
            for (const char* name : {"hostLabel", "hostField", "protocolLabel", "protocolBox",
                                     "findingsButtons", "thresholdLabel", "thresholdField",
                                     "thresholdUnitLabel", "goButton", "stopButton"}) {
                const auto [at, added] = first.try_emplace(name, placeOf(name));
                QVERIFY2(added || at->second == placeOf(name), name);
            }
            QCOMPARE(placeOf("outputPane"), QRect(QPoint(8, 104), QSize(1000, 527) + grow));
        }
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
        QTest::newRow("host") << "hostLabel" << "hostField";
        QTest::newRow("protocol") << "protocolLabel" << "protocolBox";
        QTest::newRow("before the threshold") << "thresholdLabel" << "thresholdField";
        QTest::newRow("after the threshold") << "thresholdUnitLabel" << "thresholdField";
    }

    void labelsNameTheirFields()
    {
        QFETCH(QString, label);
        QFETCH(QString, field);
        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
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
        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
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
        auto& pane = control<QPlainTextEdit>(form, "outputPane");
        QVERIFY(pane.viewport()->height() >= 3 * pane.fontMetrics().lineSpacing());
    }

    // Once the window is framed, its frame is the first size, centred.
    void firstPlaceIsRefittedToTheRealFrame()
    {
        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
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

    // Return and keypad Enter press Go in the fields that have no use for
    // them and on Go itself (the default button), and Stop on Stop; in the
    // pane they break the line.
    void returnPressesTheButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("host, Return") << "hostField" << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("host, Enter") << "hostField" << int(Qt::Key_Enter) << 1 << false;
        QTest::newRow("protocol, Return") << "protocolBox" << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("threshold, Return") << "thresholdField" << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("threshold, Enter") << "thresholdField" << int(Qt::Key_Enter) << 1 << false;
        QTest::newRow("Go, Return") << "goButton" << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("Go, Enter") << "goButton" << int(Qt::Key_Enter) << 1 << false;
        QTest::newRow("Stop, Return") << "stopButton" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("Stop, Enter") << "stopButton" << int(Qt::Key_Enter) << 0 << true;
        QTest::newRow("pane, Return") << "outputPane" << int(Qt::Key_Return) << 0 << false;
    }

    void returnPressesTheButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, runs);
        QFETCH(bool, stopped);
        auto driver = makeArena([](int) { return 0; });
        MainWindow form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWidget& target = control<QWidget>(form, qPrintable(focus));
        target.setFocus();
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QSignalSpy finished(&form, &MainWindow::runFinished);
        QTest::keyClick(focused, Qt::Key(key), modifiers);
        // A run that the key started goes on to its end.
        if (form.isRunning())
            QVERIFY(finished.wait(240'000));
        QCOMPARE(driver->connects, runs);
        QCOMPARE(form.stopRequested(), stopped);
    }

    // Between runs, before the first and after one, Esc presses nothing and
    // closes nothing.
    void escapeDoesNothingBetweenRuns_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("runs");
        for (const char* focus :
             {"hostField", "protocolBox", "thresholdField", "goButton", "stopButton", "outputPane"}) {
            QTest::addRow("%s, fresh window", focus) << focus << 0;
            QTest::addRow("%s, after a run", focus) << focus << 1;
        }
    }

    void escapeDoesNothingBetweenRuns()
    {
        QFETCH(QString, focus);
        QFETCH(int, runs);
        auto driver = makeArena([](int) { return 0; });
        MainWindow form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        if (runs > 0)
            clickGo(form);
        control<QWidget>(form, qPrintable(focus)).setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!form.stopRequested());
        QVERIFY(!form.isRunning());
        QCOMPARE(driver->connects, runs);
        QVERIFY(form.isVisible());
        QVERIFY(control<QPushButton>(form, "goButton").isEnabled());
    }

    // The mnemonics of the captions take the focus to their fields.
    void mnemonicsReachTheFields_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        QTest::newRow("Alt+D") << int(Qt::Key_D) << "hostField";
        QTest::newRow("Alt+P") << int(Qt::Key_P) << "protocolBox";
        QTest::newRow("Alt+H") << int(Qt::Key_H) << "thresholdField";
    }

    void mnemonicsReachTheFields()
    {
        QFETCH(int, key);
        QFETCH(QString, field);
        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        control<QPushButton>(form, "stopButton").setFocus();
        QTest::keyClick(&form, Qt::Key(key), Qt::AltModifier);
        QWidget* focused = QApplication::focusWidget();
        QWidget& expected = control<QWidget>(form, qPrintable(field));
        QVERIFY2(focused == &expected || expected.isAncestorOf(focused),
                 qPrintable(focused ? focused->objectName() : QStringLiteral("none")));
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::MainWindowTest)
#include "MainWindowTest.moc"
