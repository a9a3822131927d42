// Helpers of the window tests: a guard that dismisses modal boxes so that no
// test can hang on one, a driver wrapper that lets a test act at a given row
// of a run, a small arena of in-memory rows, and the pane text that the run
// driver alone produces for it.
//
// A run reads its rows on the run thread, so a hook of a driver runs there:
// it reaches the window through onWindowThread.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/RunDriver.h"
#include "gamedb/Driver.h"
#include "gamedb/Error.h"
#include "scan/RunState.h"
#include "scan/ScanPackEvents.h"
#include "support/MemoryDriver.h"
#include "support/RecordingView.h"
#include "support/RunOnce.h"
#include "support/WatchedDriver.h"

namespace quarnel::testing {

// Runs `action` on the thread of `window` and returns when it has run: as an
// operator's input would come, at this very point of the run.
template <typename Action>
void onWindowThread(QObject& window, Action&& action)
{
    if (QThread::currentThread() == window.thread())
        action();
    else
        QMetaObject::invokeMethod(&window, std::forward<Action>(action),
                                  Qt::BlockingQueuedConnection);
}

// Checks for a modal widget every few milliseconds while it lives, records
// a message box's title, text and icon, calls onBox, and dismisses it.
class ModalBoxCloser {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    explicit ModalBoxCloser(std::function<void()> onBox = {}) : onBox_(std::move(onBox))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { dismiss(); });
        timer_.start(5);
    }

    std::vector<Box> boxes;

private:
    void dismiss()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            boxes.push_back({box->windowTitle(), box->text(), box->icon()});
        else
            boxes.push_back({modal->windowTitle(), {}, QMessageBox::NoIcon});
        if (onBox_)
            onBox_();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    std::function<void()> onBox_;
    QTimer timer_;
};

// Pack p ("Pack p") plays gamesOf(p) games, game g of it numbered
// 100 * p + g, each `rowsPerGame` front hits: above the default threshold of
// 30, every game of 31 rows or more gives four no-hit lines.
inline std::shared_ptr<MemoryDriver> makeArena(const std::function<int(int)>& gamesOf,
                                               int rowsPerGame = 31)
{
    auto driver = std::make_shared<MemoryDriver>();
    for (int pack = 0; pack < packCount; ++pack) {
        Table& table = driver->results[packEventsSql(pack)];
        table.columns = {"Game_ID", "Player_ID", "Event_Type", "Start_Time", "Description"};
        for (int game = 1; game <= gamesOf(pack); ++game)
            for (int row = 0; row < rowsPerGame; ++row)
                table.rows.push_back({std::to_string(100 * pack + game), std::to_string(pack),
                                      "15", "2026-10-01 14:40:05", "Pack " + std::to_string(pack)});
    }
    return driver;
}

// The pane text of one run of the run driver alone over `driver`, Stop
// pressed at row `stopAtRow` (0: never). A run that fails keeps its lines.
inline QString runDriverText(std::shared_ptr<gamedb::Driver> driver, std::int32_t threshold,
                             long stopAtRow = 0)
{
    const UserLocale locale;
    RunDriver runDriver(Settings{}, locale, loaderFor(std::move(driver)));
    RecordingView view;
    view.thresholdValue = threshold;
    view.onRow = [stopAtRow](RecordingView& v) {
        if (v.rowsRead == stopAtRow)
            v.stop = true;
    };
    runOnce(runDriver, view);
    QString text = QString::fromStdString(view.text());
    text.chop(1);  // the pane has no line break after its last line
    return text;
}

}  // namespace quarnel::testing
