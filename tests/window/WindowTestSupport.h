// Helpers of the window tests: a guard that dismisses modal boxes so that no
// test can hang on one, a driver wrapper that lets a test act at a given row
// of a run, a driver whose connect or fetch waits like a frozen server until
// it is interrupted, a small arena of in-memory rows, and the pane text that
// the run driver alone produces for it.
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
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gamedb/Driver.h"
#include "gamedb/Errors.h"
#include "run/RunDriver.h"
#include "scan/EventLogScan.h"
#include "scan/RunState.h"
#include "support/MemoryDriver.h"
#include "support/RecordingView.h"
#include "support/RunOnce.h"
#include "support/WatchedDriver.h"

namespace quarnel::testing {

// The window's control named `name`; the test ends when there is none.
template <typename Widget>
Widget& control(QWidget& form, const char* name)
{
    auto* widget = form.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("the window has no %s", name);
    return *widget;
}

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
// 30, every game of 31 rows or more gives four no-hit lines. With
// `eventType`, row r of game g of pack p is a hit of event type
// eventType(p, g, r) instead (14 to 20: the zone is the type modulo 7).
inline std::shared_ptr<MemoryDriver> makeArena(
    const std::function<int(int)>& gamesOf, int rowsPerGame = 31,
    const std::function<int(int, int, int)>& eventType = {})
{
    auto driver = std::make_shared<MemoryDriver>();
    for (int pack = 0; pack < packCount; ++pack) {
        Table& table = driver->results[packEventsSql(pack)];
        table.columns = {"Game_ID", "Player_ID", "Event_Type", "Start_Time", "Description"};
        for (int game = 1; game <= gamesOf(pack); ++game)
            for (int row = 0; row < rowsPerGame; ++row)
                table.rows.push_back({std::to_string(100 * pack + game), std::to_string(pack),
                                      std::to_string(eventType ? eventType(pack, game, row) : 15),
                                      "2026-10-01 14:40:05", "Pack " + std::to_string(pack)});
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
    return QString::fromStdString(view.text());
}

// A server that stops answering: the connect, or fetch number `frozenFetch`
// (counted from 1 over the run, each fetch that finds the end included),
// waits until the call is
// interrupted, at most `limit`; it then fails as an interrupted call does,
// or goes on when nothing interrupted it. `whenFrozen` runs on the run
// thread as the wait begins. The connect installs a canceller, as a driver
// of a network protocol does; with `cancellableConnect` false it waits
// `limit` or until released, as an embedded engine's start does.
class FrozenServer : public gamedb::Driver {
public:
    FrozenServer(std::shared_ptr<MemoryDriver> inner, std::function<void()> whenFrozen)
        : inner_(std::move(inner)), whenFrozen_(std::move(whenFrozen))
    {
    }

    bool freezeConnect = false;
    bool cancellableConnect = true;
    long frozenFetch = 0;
    std::chrono::seconds limit{60};

    // Whether a frozen call was interrupted.
    bool interrupted() const
    {
        const std::lock_guard lock(guard_);
        return interrupted_;
    }
    // Ends a wait that nothing can interrupt.
    void release()
    {
        const std::lock_guard lock(guard_);
        released_ = true;
        wake_.notify_all();
    }

    std::unique_ptr<gamedb::Session> connect(const gamedb::ConnectionParams& params,
                                             gamedb::ConnectInterrupt& interrupt) override
    {
        if (freezeConnect) {
            if (cancellableConnect)
                interrupt.setCanceller([this] { markInterrupted(); });
            freeze();
            interrupt.clearCanceller();
            if (interrupted())
                throw gamedb::InterruptedError(
                    "Cannot connect to the database server: the connect was interrupted.");
        }
        return std::make_unique<Session>(*this, inner_->connect(params, interrupt));
    }

private:
    class Cursor final : public gamedb::Cursor {
    public:
        Cursor(FrozenServer& server, std::unique_ptr<gamedb::Cursor> inner)
            : server_(server), inner_(std::move(inner))
        {
        }
        int columnCount() const override { return inner_->columnCount(); }
        std::string_view columnName(int c) const override { return inner_->columnName(c); }
        bool fetch() override
        {
            server_.beforeFetch();
            return inner_->fetch();
        }
        std::int32_t integer(int c) const override { return inner_->integer(c); }
        std::string_view text(int c) const override { return inner_->text(c); }
        DateTime dateTime(int c) const override { return inner_->dateTime(c); }
        bool isNull(int c) const override { return inner_->isNull(c); }

    private:
        FrozenServer& server_;
        std::unique_ptr<gamedb::Cursor> inner_;
    };

    class Session final : public gamedb::Session {
    public:
        Session(FrozenServer& server, std::unique_ptr<gamedb::Session> inner)
            : server_(server), inner_(std::move(inner))
        {
        }
        std::unique_ptr<gamedb::Cursor> openCursor(const std::string& sql) override
        {
            if (server_.interrupted())
                throw gamedb::DatabaseError("The query failed: the connection was interrupted",
                                            2013);
            return std::make_unique<Cursor>(server_, inner_->openCursor(sql));
        }
        void interrupt() noexcept override { server_.markInterrupted(); }

    private:
        FrozenServer& server_;
        std::unique_ptr<gamedb::Session> inner_;
    };

    void beforeFetch()
    {
        if (interrupted())
            throw gamedb::DatabaseError("Reading the query result failed: interrupted", 2013);
        if (++fetches_ != frozenFetch)
            return;
        freeze();
        if (interrupted())
            throw gamedb::DatabaseError(
                "Reading the query result failed: the connection was interrupted", 2013);
    }

    void freeze()
    {
        if (whenFrozen_)
            whenFrozen_();
        std::unique_lock lock(guard_);
        wake_.wait_for(lock, limit, [this] { return interrupted_ || released_; });
    }

    void markInterrupted()
    {
        const std::lock_guard lock(guard_);
        interrupted_ = true;
        wake_.notify_all();
    }

    std::shared_ptr<MemoryDriver> inner_;
    std::function<void()> whenFrozen_;
    long fetches_ = 0;
    mutable std::mutex guard_;
    std::condition_variable wake_;
    bool interrupted_ = false;
    bool released_ = false;
};

}  // namespace quarnel::testing
