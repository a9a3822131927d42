// The status label right of the progress bar: what shows of its text at a
// given size (all of it, or a start cut with an ellipsis within its two
// lines), that it looks as a plain label showing that much, and that its
// text, tooltip and accessible name stay whole.

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "window/StatusLabel.h"

namespace quarnel::testing {

namespace {

// The label as the window has it: two lines high, word wrap.
void setUp(QLabel& label, int width)
{
    label.setWordWrap(true);
    label.setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    label.resize(width, 28);
}

const QString longest = QStringLiteral(
    "Stopping after the first game once the engine has started… press Stop again to read "
    "nothing");

}  // namespace

class StatusLabelTest : public QObject {
    Q_OBJECT

private slots:
    void showsWhatFits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short, wide") << "Pack 7 of 60" << 500 << true;
        QTest::newRow("long, wide") << longest << 1000 << true;
        QTest::newRow("long, on two lines") << longest << 400 << true;
        QTest::newRow("long, narrow") << longest << 150 << false;
        QTest::newRow("long, very narrow") << longest << 40 << false;
        QTest::newRow("empty") << "" << 300 << true;
    }

    void showsWhatFits()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, whole);
        StatusLabel label;
        setUp(label, width);
        label.setStatus(text);

        const QString shown = label.shownText();
        if (whole) {
            QCOMPARE(shown, text);
            QCOMPARE(label.toolTip(), QString());
        } else {
            QVERIFY2(shown.endsWith(u'…'), qPrintable(shown));
            QVERIFY2(text.startsWith(shown.chopped(1)), qPrintable(shown));
            QCOMPARE(label.toolTip(), text);
        }
        const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20),
                                                               Qt::TextWordWrap, shown);
        QVERIFY2(needed.height() <= label.height(), qPrintable(shown));
        // The whole text for the program and a screen reader.
        QCOMPARE(label.text(), text);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), text);

        // It looks as a plain label with the text that shows.
        QLabel plain;
        setUp(plain, width);
        plain.setText(shown);
        QCOMPARE(label.grab().toImage(), plain.grab().toImage());
    }

    // Made wider or narrower, it shows again what fits.
    void followsItsWidth()
    {
        QWidget window;
        StatusLabel label(&window);
        setUp(label, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        label.setStatus(longest);
        QCOMPARE(label.shownText(), longest);
        label.resize(150, 28);
        QVERIFY(label.shownText().endsWith(u'…'));
        QCOMPARE(label.toolTip(), longest);
        label.resize(1000, 28);
        QCOMPARE(label.shownText(), longest);
        QCOMPARE(label.toolTip(), QString());
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::StatusLabelTest)
#include "StatusLabelTest.moc"
