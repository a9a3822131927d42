// The threshold field of the window as the operator uses it: arrows and
// keys step by 5 within the bounds, from what the text reads as; a typed
// text is read as typed (a text that is not a whole number as 1) until the
// field loses the focus, when an out-of-range number becomes the nearer
// bound; Return corrects nothing. The same under any UI locale.

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>

#include "WindowTestSupport.h"
#include "window/MainWindow.h"
#include "window/ThresholdSpinBox.h"

namespace quarnel::testing {

namespace {

// Names the one input a row of the first test makes after its typing, so that a data table can
// choose between keys, arrow clicks and wheel turns. The test's switch turns each value into real
// events on the field, and None makes no input, which leaves the typed text to be read as it
// stands. A new value needs a case in that switch, or its rows would pass through it without any
// input.
enum class Action {
    None,
    UpKey,
    DownKey,
    UpArrow,
    DownArrow,
    PageUp,
    PageDown,
    WheelUp,
    WheelDown,
    Return
};

}  // namespace
}  // namespace quarnel::testing

// The macro specializes a Qt template and so must stand in the global namespace, which is why the
// namespaces close above and open again below. It lets a test data column carry an Action.
Q_DECLARE_METATYPE(quarnel::testing::Action)

namespace quarnel::testing {
namespace {

// Asks the style where it draws the given arrow and clicks the middle of that rectangle, so the
// click lands under whatever style is in use. The box must already have its final size, since the
// rectangle is worked out from it.
void clickArrow(QSpinBox& box, QStyle::SubControl arrow)
{
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    // initFrom() takes over the general widget state only; what is particular to a spin box, and
    // moves its arrows, has to be set by hand.
    option.frame = box.hasFrame();
    option.buttonSymbols = box.buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField |
                         QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    // Both directions are marked enabled even at a bound, because the option serves to find the
    // arrow. Whether the click then steps is up to the box itself.
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect place = box.style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, &box);
    QTest::mouseClick(&box, Qt::LeftButton, {}, place.center());
}

}  // namespace

// QTest runs a slot once for each row of the slot with the same name and "_data" added, so the two
// must be renamed together. The rows of the first pair drive a whole window; those of the second
// call the parser alone.
class ThresholdTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a start value, a typed text and an action, then two readings: the threshold
    // while the field still has the focus, and the text and threshold once it has lost it. The two
    // differ where the text was out of range.
    void readsAsTypedUntilTheFocusLeaves_data()
    {
        QTest::addColumn<QString>("uiLocale");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed");  // null: nothing typed
        QTest::addColumn<Action>("action");
        QTest::addColumn<std::int32_t>("readBeforeLeaving");
        QTest::addColumn<QString>("textAfterLeaving");
        QTest::addColumn<std::int32_t>("readAfterLeaving");
        // A null string leaves the start value alone, while an empty one that is not null clears
        // the field. The two compare equal in Qt, so the test tells them apart with isNull().
        const QString none;
        const QString empty = QStringLiteral("");

        QTest::newRow("Up key: 30 to 35") << "C" << 30 << none << Action::UpKey << 35 << "35" << 35;
        QTest::newRow("up arrow: 30 to 35")
            << "C" << 30 << none << Action::UpArrow << 35 << "35" << 35;
        QTest::newRow("Down key: 30 to 25")
            << "C" << 30 << none << Action::DownKey << 25 << "25" << 25;
        // 1 - 5 would be -4, so the step stays at the lower bound.
        QTest::newRow("Down key: 1 stays") << "C" << 1 << none << Action::DownKey << 1 << "1" << 1;
        QTest::newRow("down arrow: 1 stays")
            << "C" << 1 << none << Action::DownArrow << 1 << "1" << 1;
        QTest::newRow("down arrow: 3 to 1") << "C" << 3 << none << Action::DownArrow << 1 << "1" << 1;
        QTest::newRow("Up key: 999999 stays")
            << "C" << 999999 << none << Action::UpKey << 999999 << "999999" << 999999;
        QTest::newRow("up arrow: 999999 stays")
            << "C" << 999999 << none << Action::UpArrow << 999999 << "999999" << 999999;
        // The reading before leaving may lie outside the bounds: 0 is read as 0, and becomes 1
        // with the loss of the focus.
        QTest::newRow("typed 0") << "C" << 30 << "0" << Action::None << 0 << "1" << 1;
        QTest::newRow("typed -7") << "C" << 30 << "-7" << Action::None << -7 << "1" << 1;
        QTest::newRow("typed 2000000")
            << "C" << 30 << "2000000" << Action::None << 2000000 << "999999" << 999999;
        // Too large for 32 bits, so it is read as the largest std::int32_t first and becomes the
        // field's own bound on leaving.
        QTest::newRow("typed 99999999999")
            << "C" << 30 << "99999999999" << Action::None << 2147483647 << "999999" << 999999;
        QTest::newRow("typed 250") << "C" << 30 << "250" << Action::None << 250 << "250" << 250;
        QTest::newRow("emptied") << "C" << 30 << empty << Action::None << 1 << "1" << 1;
        QTest::newRow("typed 3.5") << "C" << 30 << "3.5" << Action::None << 1 << "1" << 1;
        // In German "3,5" is a decimal and "1.000" a thousand, yet both read as 1, like "3.5": no
        // separator of any locale makes a whole number.
        QTest::newRow("typed 3.5 under de_DE")
            << "de_DE" << 30 << "3.5" << Action::None << 1 << "1" << 1;
        QTest::newRow("typed 3,5 under de_DE")
            << "de_DE" << 30 << "3,5" << Action::None << 1 << "1" << 1;
        QTest::newRow("typed 1.000 under de_DE")
            << "de_DE" << 30 << "1.000" << Action::None << 1 << "1" << 1;
        QTest::newRow("typed 2000000 under de_DE")
            << "de_DE" << 30 << "2000000" << Action::None << 2000000 << "999999" << 999999;
        // The x is refused as it is typed, so 4 and 2 are left standing side by side.
        QTest::newRow("letters are not taken")
            << "C" << 30 << "4x2" << Action::None << 42 << "42" << 42;

        // Steps start from what the typed text reads as.
        QTest::newRow("typed 0, Up key") << "C" << 30 << "0" << Action::UpKey << 1 << "1" << 1;
        // With the start at 1, a step from the corrected value would give 6. Starting from the
        // typed 0, it stops at the bound it meets first, 1.
        QTest::newRow("typed 0, up arrow") << "C" << 1 << "0" << Action::UpArrow << 1 << "1" << 1;
        // "3.5" reads as 1, and 1 + 5 = 6; neither the 3 nor the earlier 30 plays a part.
        QTest::newRow("typed 3.5, Up key") << "C" << 30 << "3.5" << Action::UpKey << 6 << "6" << 6;
        QTest::newRow("emptied, up arrow") << "C" << 30 << empty << Action::UpArrow << 6 << "6" << 6;
        QTest::newRow("typed 12, Down key") << "C" << 30 << "12" << Action::DownKey << 7 << "7" << 7;
        QTest::newRow("typed 4, down arrow") << "C" << 30 << "4" << Action::DownArrow << 1 << "1" << 1;
        QTest::newRow("typed -7, Up key") << "C" << 30 << "-7" << Action::UpKey << 1 << "1" << 1;
        // A step never goes past a bound; from beyond one, either way goes
        // to that bound first.
        QTest::newRow("typed 0, Down key") << "C" << 1 << "0" << Action::DownKey << 1 << "1" << 1;
        QTest::newRow("typed -7, Down key")
            << "C" << 30 << "-7" << Action::DownKey << 1 << "1" << 1;
        QTest::newRow("typed 2000000, up arrow")
            << "C" << 30 << "2000000" << Action::UpArrow << 999999 << "999999" << 999999;
        QTest::newRow("typed 2000000, Up key")
            << "C" << 30 << "2000000" << Action::UpKey << 999999 << "999999" << 999999;
        // Not 1999995: the step down ends at the bound, as that is the nearest value allowed.
        QTest::newRow("typed 2000000, Down key")
            << "C" << 30 << "2000000" << Action::DownKey << 999999 << "999999" << 999999;
        // 999997 + 5 = 1000002 is cut to 999999.
        QTest::newRow("typed 999997, Up key")
            << "C" << 30 << "999997" << Action::UpKey << 999999 << "999999" << 999999;
        // 7 + 5 = 12: having stood at the upper bound before must not keep the Up key from
        // stepping.
        QTest::newRow("typed 7 after 999999, Up key")
            << "C" << 999999 << "7" << Action::UpKey << 12 << "12" << 12;
        QTest::newRow("typed 3.5 under de_DE, Up key")
            << "de_DE" << 30 << "3.5" << Action::UpKey << 6 << "6" << 6;

        // Page keys and the wheel take Qt's steps (10 single steps for a
        // page, one for a notch) within the bounds only.
        QTest::newRow("PageUp: 30 to 80")
            << "C" << 30 << none << Action::PageUp << 80 << "80" << 80;
        // 30 - 10 * 5 = -20, cut to 1.
        QTest::newRow("PageDown: 30 to 1")
            << "C" << 30 << none << Action::PageDown << 1 << "1" << 1;
        QTest::newRow("PageUp: 999990 to 999999")
            << "C" << 999990 << none << Action::PageUp << 999999 << "999999" << 999999;
        QTest::newRow("typed 2000000, PageDown")
            << "C" << 30 << "2000000" << Action::PageDown << 999999 << "999999" << 999999;
        QTest::newRow("typed 0, PageUp") << "C" << 30 << "0" << Action::PageUp << 1 << "1" << 1;
        QTest::newRow("wheel up: 30 to 35")
            << "C" << 30 << none << Action::WheelUp << 35 << "35" << 35;
        QTest::newRow("wheel down: 3 to 1")
            << "C" << 3 << none << Action::WheelDown << 1 << "1" << 1;
        QTest::newRow("typed 2000000, wheel up")
            << "C" << 30 << "2000000" << Action::WheelUp << 999999 << "999999" << 999999;
        QTest::newRow("typed 0, wheel down")
            << "C" << 30 << "0" << Action::WheelDown << 1 << "1" << 1;

        // Return corrects nothing (it starts a run); leaving the field does.
        QTest::newRow("typed 0, Return") << "C" << 30 << "0" << Action::Return << 0 << "1" << 1;
        QTest::newRow("typed 2000000, Return")
            << "C" << 30 << "2000000" << Action::Return << 2000000 << "999999" << 999999;
        QTest::newRow("typed 3.5, Return") << "C" << 30 << "3.5" << Action::Return << 1 << "1" << 1;
        QTest::newRow("typed 250, Return") << "C" << 30 << "250" << Action::Return << 250 << "250" << 250;
    }

    // The order matters: the value and the typing come first, then the action, then the reading
    // with the focus still in the field, and last the Tab that makes the field correct its text.
    void readsAsTypedUntilTheFocusLeaves()
    {
        QFETCH(QString, uiLocale);
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(Action, action);
        QFETCH(std::int32_t, readBeforeLeaving);
        QFETCH(QString, textAfterLeaving);
        QFETCH(std::int32_t, readAfterLeaving);

        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        auto& field = *form.findChild<QSpinBox*>("thresholdField");
        // Set before the value and the typing, so that both are handled under the row's locale.
        field.setLocale(QLocale(uiLocale));
        field.setValue(start);
        form.show();
        // Only an active window can give a child the focus. Without it the field would have none
        // to lose, and the check after Tab would hold without proving anything.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        field.setFocus();

        // Typed as key presses rather than set as a text, so that the field can refuse characters.
        // The old text is deleted first, or the new one would be added to it; an empty text stops
        // after the deletion.
        if (!typed.isNull()) {
            field.selectAll();
            QTest::keyClick(&field, Qt::Key_Delete);
            QTest::keyClicks(&field, typed);
        }
        const QString textBeforeAction = field.text();
        switch (action) {
        case Action::None:
            break;
        case Action::UpKey:
            QTest::keyClick(&field, Qt::Key_Up);
            break;
        case Action::DownKey:
            QTest::keyClick(&field, Qt::Key_Down);
            break;
        case Action::UpArrow:
            clickArrow(field, QStyle::SC_SpinBoxUp);
            break;
        case Action::DownArrow:
            clickArrow(field, QStyle::SC_SpinBoxDown);
            break;
        case Action::PageUp:
            QTest::keyClick(&field, Qt::Key_PageUp);
            break;
        case Action::PageDown:
            QTest::keyClick(&field, Qt::Key_PageDown);
            break;
        case Action::WheelUp:
        case Action::WheelDown: {
            const QPoint at = field.rect().center();
            // An angle of 120 is one notch of a common wheel, positive for up. sendEvent()
            // delivers it at once, so the step is done before the threshold is read.
            QWheelEvent wheel(at, field.mapToGlobal(at), QPoint(),
                              QPoint(0, action == Action::WheelUp ? 120 : -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&field, &wheel);
            break;
        }
        case Action::Return:
            QTest::keyClick(&field, Qt::Key_Return);
            // A plain QSpinBox corrects its text on Return; here an out-of-range or unreadable
            // text has to stay as it was.
            QCOMPARE(field.text(), textBeforeAction);
            break;
        }
        QCOMPARE(form.threshold(), readBeforeLeaving);

        QTest::keyClick(&field, Qt::Key_Tab);
        // The correction hangs on the loss of the focus, so a Tab that did not move it is reported
        // here and not as a wrong text below.
        QVERIFY(!field.hasFocus());
        QCOMPARE(field.text(), textAfterLeaving);
        QCOMPARE(form.threshold(), readAfterLeaving);
    }

    // All six digits of the largest value show, in the window's font and
    // the field's place in the layout: when a text does not fit, the line
    // edit scrolls it, and the cursor at its end is then less than the text's
    // width away from the cursor at its start.
    void showsAllSixDigits()
    {
        // The stand-in for Tahoma that the program sets.
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
        MainWindow form(Settings{}, loaderFor(makeArena([](int) { return 0; })));
        auto& field = *form.findChild<QSpinBox*>("thresholdField");
        field.setValue(999999);
        form.show();
        // Showing the window lets the layout give the field its real width, which is what this
        // test measures against.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto& edit = *field.findChild<QLineEdit*>();
        // QFontInfo tells the font really in use. If the substitute is not installed the test
        // stops here, as widths in another font would prove nothing.
        QCOMPARE(QFontInfo(edit.font()).family(), QStringLiteral("DejaVu Sans Condensed"));
        // The line edit scrolls its text as it paints.
        auto cursorX = [&edit] {
            edit.repaint();
            return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        };
        edit.end(false);
        const int atEnd = cursorX();
        edit.home(false);
        const int atStart = cursorX();
        // Say the text is 50 pixels wide: with room for it the two cursors are 50 apart, but with
        // room for 40 the edit has scrolled by about 10 at the end, and they are only about 40
        // apart.
        QCOMPARE(atEnd - atStart, edit.fontMetrics().horizontalAdvance(QStringLiteral("999999")));
    }

    // Rows that are not whole numbers have a value of 0 just to fill the column; the test does not
    // compare it.
    void parsesWholeNumbersOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isWholeNumber");
        QTest::addColumn<std::int32_t>("value");
        QTest::newRow("digits") << "30" << true << 30;
        QTest::newRow("plus sign") << "+30" << true << 30;
        QTest::newRow("minus sign") << "-30" << true << -30;
        QTest::newRow("leading zeros") << "0007" << true << 7;
        // This is 2 to the power of 32, which would wrap round to 0 in 32 bits; the parser has to
        // stop at the largest value instead.
        QTest::newRow("above 32 bits") << "4294967296" << true << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int: negating it would give
        // a wider type than the column's.
        QTest::newRow("below 32 bits") << "-99999999999" << true << -2147483647 - 1;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("decimal point") << "3.5" << false << 0;
        QTest::newRow("group separator") << "1,000" << false << 0;
        QTest::newRow("blank") << " 30" << false << 0;
        // These are the digits 3 and 0 in another script. Unicode counts them as digits, but the
        // parser takes ASCII ones.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0663\u0660") << false << 0;
    }

    void parsesWholeNumbersOnly()
    {
        QFETCH(QString, text);
        QFETCH(bool, isWholeNumber);
        QFETCH(std::int32_t, value);
        const auto parsed = parseWholeNumber(text);
        QCOMPARE(parsed.has_value(), isWholeNumber);
        // A failed QCOMPARE above leaves the test, so this skips just the rows where no number is
        // expected and there is nothing to dereference.
        if (parsed)
            QCOMPARE(*parsed, value);
    }
};

}  // namespace quarnel::testing

// Makes a QApplication, which the window and its widgets need; a main without a GUI would not do
// here.
QTEST_MAIN(quarnel::testing::ThresholdTest)
#include "ThresholdTest.moc"
