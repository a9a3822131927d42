// What the operator does with the main window's text, over in-memory rows:
// typing and undo in the pane beside the run's lines, the caret and
// selection kept while lines are appended, an emptied pane, zoom by keys and
// wheel, and the error box's text selected and copied by mouse and
// keyboard.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <chrono>
#include <thread>

#include "MainWindowTestSupport.h"
#include "window/MainWindow.h"

namespace quarnel::testing {

namespace {

// Each test builds a MainWindow over an in-memory driver, shows it, waits for it to become active
// or exposed, and sends key and wheel events to the widgets themselves, so the window's own event
// handling takes part. Runs go through clickGo, which returns only once the run has ended, so the
// pane is compared in its final state. Whatever has to happen during a run or while an error box
// is open sits in a callback that stores what it saw in locals, and these are compared after
// clickGo returns.
void typeAtTheEnd(QPlainTextEdit& pane, const QString& text)
{
    pane.setFocus();
    pane.moveCursor(QTextCursor::End);
    QTest::keyClicks(&pane, text);
}

// Presses Ctrl+Z instead of calling undo() on the pane, so the keys take the operator's path. A
// caller may ask for more presses than there is typing to take back.
void undo(QPlainTextEdit& pane, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
}

// Sends one wheel turn straight to the viewport. The angle is in eighths of a degree, so 120 is
// one notch of a common mouse wheel, and a positive angle turns away from the operator. sendEvent
// returns after the event was handled, so a caller can check the font on its next line.
void turnWheel(QPlainTextEdit& pane, int angle, Qt::KeyboardModifiers modifiers)
{
    const QPoint at = pane.viewport()->rect().center();
    QWheelEvent event(at, pane.viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane.viewport(), &event);
}

// The ways to zoom, one value each, so that a data row can hold a sequence of them and the test
// can replay it in order.
enum class Zoom { CtrlPlus, CtrlShiftPlus, CtrlEqual, KeypadPlus, CtrlMinus, CtrlZero, Wheel };

}  // namespace
}  // namespace quarnel::testing

// The macro has to stand outside any namespace, which is why the namespaces close before it and
// open again after it. It lets a data column carry a QList<Zoom>.
Q_DECLARE_METATYPE(quarnel::testing::Zoom)

namespace quarnel::testing {

class MainWindowTextTest : public QObject {
    Q_OBJECT

private slots:
    // The operator may undo their own typing, never the program's lines.
    void undoLeavesTheReport_data()
    {
        QTest::addColumn<QString>("typedBefore");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QString>("typedAfter");
        QTest::newRow("one run") << "" << 1 << "";
        QTest::newRow("two runs") << "" << 2 << "";
        QTest::newRow("typed after the run") << "" << 1 << " checked";
        // Undo must not reach back past a run: the note is the operator's own, yet it is part of
        // the text expected after the undo presses.
        QTest::newRow("typed before the run") << "note" << 1 << "";
        QTest::newRow("typed before and after") << "note" << 2 << " checked";
    }

    void undoLeavesTheReport()
    {
        QFETCH(QString, typedBefore);
        QFETCH(int, runs);
        QFETCH(QString, typedAfter);
        auto driver = twoGamesButPackZero();
        MainWindow form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto& pane = control<QPlainTextEdit>(form, "outputPane");
        typeAtTheEnd(pane, typedBefore);

        // A run starts on a line of its own: "note" typed without a line end gets one before the
        // report, while an empty pane gets nothing in front. With two runs the second report
        // follows the first directly.
        QString afterRuns = typedBefore.isEmpty() ? QString() : typedBefore + u'\n';
        for (int run = 0; run < runs; ++run) {
            clickGo(form);
            afterRuns += runDriverText(driver, 30);
        }
        // Compared before any undo, so a failure here concerns the appended lines alone. The
        // report begins with an empty line, which this exact comparison also requires to be kept.
        QCOMPARE(paneText(form), afterRuns);

        typeAtTheEnd(pane, typedAfter);
        QCOMPARE(paneText(form), afterRuns + typedAfter);
        // The first press takes back typedAfter. The other two would eat into the report if its
        // lines were on the undo stack, and where typedAfter is empty, so would the first.
        undo(pane, 3);
        QCOMPARE(paneText(form), afterRuns);
        // What the operator typed after the last run comes back with redo.
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // One redo has to restore the whole of typedAfter, so the typing must have been a single
        // undo step.
        QCOMPARE(paneText(form), afterRuns + typedAfter);
    }

    void zoomChangesThePaneText_data()
    {
        QTest::addColumn<QList<Zoom>>("actions");
        QTest::addColumn<int>("pointSize");
        // The pane starts at 8 points and each step changes it by one, so one step up gives 9 and
        // two steps down give 6.
        QTest::newRow("Ctrl++") << QList{Zoom::CtrlPlus} << 9;
        QTest::newRow("Ctrl+Shift+= as typed for +") << QList{Zoom::CtrlShiftPlus} << 9;
        QTest::newRow("Ctrl+=") << QList{Zoom::CtrlEqual} << 9;
        QTest::newRow("Ctrl and keypad +") << QList{Zoom::KeypadPlus} << 9;
        QTest::newRow("Ctrl+- twice") << QList{Zoom::CtrlMinus, Zoom::CtrlMinus} << 6;
        QTest::newRow("Ctrl+0 restores") << QList{Zoom::CtrlPlus, Zoom::CtrlPlus, Zoom::CtrlZero} << 8;
        // Six steps down from 8 would reach 2, but the size stops at 4.
        QTest::newRow("not below 4") << QList<Zoom>(6, Zoom::CtrlMinus) << 4;
        QTest::newRow("Ctrl+0 after the smallest")
            << QList<Zoom>(6, Zoom::CtrlMinus) + QList{Zoom::CtrlZero} << 8;
        QTest::newRow("Ctrl+wheel") << QList{Zoom::Wheel} << 9;
    }

    void zoomChangesThePaneText()
    {
        QFETCH(QList<Zoom>, actions);
        QFETCH(int, pointSize);
        // Go is not pressed here, so the arena's content plays no part and no games are needed.
        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto& pane = control<QPlainTextEdit>(form, "outputPane");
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
                // The keypad's plus has the same key code as the other one and differs only in
                // this modifier, so a match on Ctrl alone would miss it.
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
        // The zoom keys must not reach the text as typing: no plus, equals sign, minus or zero may
        // be added to it.
        QCOMPARE(pane.toPlainText(), QStringLiteral("report"));
    }

    // A touchpad turns the wheel in small steps; without Ctrl it scrolls.
    void wheelZoomsInWholeNotchesWithCtrlOnly()
    {
        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        form.show();
        // Exposed is enough here, unlike in the tests that type: the wheel events are sent to the
        // viewport directly and need no keyboard focus.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto& pane = control<QPlainTextEdit>(form, "outputPane");
        // Five hundred line ends make the text far taller than the pane, so the scroll bar has a
        // range, and position 100 leaves room to scroll further down.
        pane.setPlainText(QString(500, u'\n'));
        pane.verticalScrollBar()->setValue(100);

        // Half a notch changes nothing yet but must be remembered: 60 + 60 = 120 makes the one
        // step from 8 to 9. The turn by -240 is then two whole notches in one event, from 9 to 7.
        turnWheel(pane, 60, Qt::ControlModifier);
        QCOMPARE(pane.font().pointSize(), 8);
        turnWheel(pane, 60, Qt::ControlModifier);
        QCOMPARE(pane.font().pointSize(), 9);
        turnWheel(pane, -240, Qt::ControlModifier);
        QCOMPARE(pane.font().pointSize(), 7);

        // Read only after the zooming, since a change of font size may move the scroll position by
        // itself.
        const int scrolledFrom = pane.verticalScrollBar()->value();
        turnWheel(pane, -120, Qt::NoModifier);
        QCOMPARE(pane.font().pointSize(), 7);
        QVERIFY(pane.verticalScrollBar()->value() > scrolledFrom);
    }

    // The program's appends leave the operator's caret and selection where
    // they are: a note typed during a run stays whole on a line of its own,
    // and every report line stays whole.
    void appendsLeaveTheOperatorsCaret()
    {
        auto driver = twoGamesButPackZero();
        // Declared before the window is made because the row callback holds it by reference. The
        // callback uses it from row 200 of a run on, when the window has long been assigned.
        std::unique_ptr<MainWindow> form;
        QString selectedBefore;
        QString selectedAfter;
        form = std::make_unique<MainWindow>(
            Settings{}, loaderFor(steppedDriver(driver, [&](long row) {
                // Long enough for the next event point to hand lines over.
                if (row % 300 == 150)
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                // The pauses at rows 150, 450 and 750 each come 50 rows before one of these steps,
                // which gives the window time to append lines between them. The steps go through
                // onWindowThread because Qt allows widgets to be used only on the GUI thread.
                if (row == 200 || row == 500 || row == 800)
                    onWindowThread(*form, [&] {
                        auto& pane = control<QPlainTextEdit>(*form, "outputPane");
                        if (row == 200) {
                            typeAtTheEnd(pane, "laser TYP");
                        } else if (row == 500) {
                            // Typed without moving the caret first. The two halves join to "laser
                            // TYPE checked" only if the lines appended since row 200 left the
                            // caret behind "TYP".
                            QTest::keyClicks(&pane, "E checked");
                            // A selection from the middle to the end.
                            QTextCursor cursor = pane.textCursor();
                            cursor.setPosition(5);
                            // Reaching the end is the hard case: by default a QTextCursor standing
                            // where text is inserted moves along with it, which would stretch the
                            // selection over the new lines.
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

        // Without this, two empty strings would compare equal and the test would pass with no
        // selection ever made.
        QVERIFY(!selectedBefore.isEmpty());
        QCOMPARE(selectedAfter, selectedBefore);
        QStringList lines = paneText(*form).split(u'\n');
        const qsizetype note = lines.indexOf("laser TYPE checked");
        // indexOf gives -1 when the note was split or joined to a report line. An index of 0 fails
        // too, as report lines must already stand above the note.
        QVERIFY2(note > 0, qPrintable(paneText(*form).left(2000)));
        lines.removeAt(note);
        QCOMPARE(lines.join(u'\n'), runDriverText(driver, 30));
    }

    // A pane the operator emptied starts again at its first line.
    void emptiedPaneGetsNoBlankFirstLine()
    {
        // Pack 0 has games here, so the report's first line has text. With an empty first line, as
        // in the other arena, an extra blank one would be harder to tell apart.
        auto driver = makeArena([](int pack) { return pack == 0 ? 2 : 0; });
        MainWindow form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto& pane = control<QPlainTextEdit>(form, "outputPane");
        clickGo(form);
        pane.setFocus();
        QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&pane, Qt::Key_Delete);
        QCOMPARE(paneText(form), QString());
        clickGo(form);
        QVERIFY(paneText(form).startsWith("Pack 0: game   1 at"));
        QCOMPARE(paneText(form), runDriverText(driver, 30));
    }

    // Messages quote outside text, which must show as it is and can be
    // selected and copied.
    void errorTextCanBeSelectedAndCopied()
    {
        const QString message =
            "Cannot connect to the database server on <b>arena</b> & co: Connection refused";
        auto driver = twoGamesButPackZero();
        driver->failConnectWith = message.toStdString();
        MainWindow form(Settings{}, loaderFor(driver));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString shown;
        QString selected;
        QString copied;
        ModalBoxCloser closer([&] {
            // QMessageBox gives its text label this object name. If it is not found, the strings
            // stay empty and the comparisons after the run fail.
            auto* label = QApplication::activeModalWidget()->findChild<QLabel*>("qt_msgbox_label");
            if (!label)
                return;
            shown = label->text();
            label->setFocus();
            QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
            // text() returns the string as it was set, even for rich text, while the selection
            // holds what is displayed. Taken as markup, the message would lose its <b> tags here.
            selected = label->selectedText();
            // Emptied first, so that text left from an earlier copy cannot pass for this one.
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

    // Tab reaches the error's text, Shift+End and Ctrl+A select it, Ctrl+C
    // copies the selection, and with nothing selected the whole message.
    void errorTextCanBeCopiedFromTheKeyboard()
    {
        // Short enough to stay on one line of the box.
        const QString message = "Cannot connect: Connection refused";
        auto driver = twoGamesButPackZero();
        driver->failConnectWith = message.toStdString();
        MainWindow form(Settings{}, loaderFor(driver));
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
            // Looks up the focus widget at every press, so a key after Tab goes to the widget that
            // Tab reached.
            const auto key = [box](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
                QTest::keyClick(box->focusWidget(), key, modifiers);
            };
            const auto copy = [&key] {
                QGuiApplication::clipboard()->clear();
                key(Qt::Key_C, Qt::ControlModifier);
                return QGuiApplication::clipboard()->text();
            };
            // The focus is still on the button and nothing is selected, so this copy has to yield
            // the whole message.
            copiedWithNothingSelected = copy();
            key(Qt::Key_Tab);
            focusAfterTab = box->focusWidget()->objectName();
            auto* label = qobject_cast<QLabel*>(box->focusWidget());
            if (!label)
                return;
            // Home puts the text cursor at the start, so that Shift+End covers the full line.
            key(Qt::Key_Home);
            key(Qt::Key_End, Qt::ShiftModifier);
            selectedByShiftEnd = label->selectedText();
            // Ctrl+A also from the button.
            key(Qt::Key_Home);
            // The Home before this dropped the selection, so what is read next comes from Ctrl+A.
            // Shift+Tab returns to the button, and from there both Ctrl+A and the copy must act on
            // the label's text.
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

// Creates the QApplication that widgets need before the tests run.
QTEST_MAIN(quarnel::testing::MainWindowTextTest)
#include "MainWindowTextTest.moc"
