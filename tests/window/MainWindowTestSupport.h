// Helpers of the main window's tests: Go pressed as the operator presses it,
// up to the end of the run it starts, the pane's text, the progress right of
// Stop, and a small arena whose first run line is an empty one.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>
#include <thread>

#include "WindowTestSupport.h"
#include "window/MainWindow.h"

namespace quarnel::testing {

// Clicks Go and, when that starts a run, handles the window's events until
// the run has finished (error box included); the test ends when it does not
// within a few minutes. A click of the disabled Go returns at once.
inline void clickGo(MainWindow& form)
{
    QSignalSpy finished(&form, &MainWindow::runFinished);
    const bool idle = !form.isRunning();
    QTest::mouseClick(&control<QPushButton>(form, "goButton"), Qt::LeftButton);
    const bool started = idle && (form.isRunning() || !finished.isEmpty());
    if (started && finished.isEmpty() && !finished.wait(240'000))
        qFatal("the run did not end within four minutes");
}

inline QString paneText(QWidget& form)
{
    return control<QPlainTextEdit>(form, "outputPane").toPlainText();
}

// What the progress beside Go and Stop shows: "" when hidden.
inline QString progressShown(QWidget& form)
{
    const auto& bar = control<QProgressBar>(form, "progressBar");
    const auto& text = control<QLabel>(form, "statusLabel");
    if (bar.isHidden() != text.isHidden())
        return QStringLiteral("the bar and its text differ");
    if (text.isHidden())
        return {};
    return QStringLiteral("%1 [%2/%3]").arg(text.text()).arg(bar.value()).arg(bar.maximum());
}

// Two games of 31 front hits for every pack but the first: the first line of
// a run is an empty one.
inline std::shared_ptr<MemoryDriver> twoGamesButPackZero()
{
    return makeArena([](int pack) { return pack == 0 ? 0 : 2; });
}

// Longer than the run waits between two looks at the window's events, so
// that the row after it is one where the run takes Stop and the threshold.
inline void outlastEventInterval()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

}  // namespace quarnel::testing
