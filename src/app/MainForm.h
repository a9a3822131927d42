// The main window: the host, protocol and threshold fields, Go, Stop and the
// output pane, and beside Go and Stop, during a run only, its progress.
//
// A press of Go hands the whole run to the run thread (RunThread.h), where
// every call of the client libraries happens, and waits for its end while
// the window goes on painting and handling input: no database call can
// freeze it. The run sees the window through a relay that behaves as the
// window would if the run let events through itself: the host and protocol
// are taken when Go is pressed, and the threshold and the stop request are
// taken afresh only at the run's event points, after a row when 10 ms have
// passed and always at the first row of a pack. The window touches its
// widgets on its own thread only.
//
// Lines reach the pane in batches, from an event point at most every 50 ms
// or 1,000 lines at once, and at the end of a run: appending them one by
// one would cost far more than reading the rows. Closing the window during
// a run lets the run end, summary and clean-up included, and closes the
// window after it.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "RunDriver.h"
#include "Settings.h"
#include "scan/UserLocale.h"

namespace Ui {
class TForm1;
}

namespace quarnel {

class WindowFindings;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Runs connect through the vendors' client libraries.
    explicit TForm1(Settings settings, QWidget* parent = nullptr);
    // Runs connect through `loader`'s drivers (tests).
    TForm1(Settings settings, gamedb::DriverLoader loader, QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // What a run reads of the window, as the window holds it now.
    std::string hostText() const;
    std::string protocolText() const;
    std::int32_t threshold() const;
    bool stopRequested() const { return StopRequested; }

public slots:
    // One whole run; returns when it is over. An error that ends it is shown
    // in the error box after the clean-up.
    void btnGoClick();
    // Asks a run to stop at the end of the game being read; nothing else.
    void btnStopClick();
    // Selects the first protocol; run once when the window is created.
    void FormCreate();

protected:
    // A close during a run is put off until the run has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    class RunRelay;

    void buildWindow();
    // Runs on the run thread and waits for the end; returns its error.
    std::exception_ptr runAndWait();
    void setBusy(bool busy);
    void flushLines();
    void showPackStarted(int loopIndex);
    void showProgress();

    std::unique_ptr<Ui::TForm1> ui;
    UserLocale locale_;
    // The run's findings, the sensor map and Save…; made before the driver
    // takes the settings.
    std::unique_ptr<WindowFindings> findings_;
    // Used, and destroyed, on the run thread only.
    std::unique_ptr<RunDriver> driver_;
    bool StopRequested = false;

    bool running_ = false;
    bool runEnded_ = false;
    std::exception_ptr runFailure_;
    bool closeRequested_ = false;
    // The loop index being scanned; -1 while connecting.
    int packShown_ = -1;

    // The stop request and the threshold as the window last had them, for
    // the run thread to take at its event points.
    std::atomic<bool> publishedStop_ = false;
    std::atomic<std::int32_t> publishedThreshold_ = 0;

    // Lines handed over by the run and not yet in the pane, each preceded
    // by a line break; the run hands over the next batch once this one is
    // taken.
    std::mutex outboxGuard_;
    std::condition_variable outboxTaken_;
    QString outbox_;
};

}  // namespace quarnel
