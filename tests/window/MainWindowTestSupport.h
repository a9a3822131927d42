// Helpers of the main window's tests over in-memory rows: Go pressed as the
// operator presses it, the pane's text, the progress right of Stop, and a
// small arena whose first run line is an empty one.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <memory>
#include <thread>

#include "WindowTestSupport.h"

namespace quarnel::testing {

inline void clickGo(QWidget& form)
{
    QTest::mouseClick(&control<QPushButton>(form, "goButton"), Qt::LeftButton);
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
