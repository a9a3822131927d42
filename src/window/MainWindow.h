// The main window: the host, protocol and threshold fields, Go, Stop and the
// output pane, and right of Stop, during a run, its progress, and after a
// run, until the next Go, how it ended: finished, with its dead and weak
// sensors, or cut short by an error or a Stop, with how far the summary
// goes.
//
// A press of Go hands the whole run to the run thread (DatabaseThread.h), where
// every call of the client libraries happens, and returns: the window goes
// on painting and handling input, and no database call can freeze it. The
// run's end comes back as a signal, which shows how it ended. The run sees
// the window through its view (WindowRunView.h); all the two threads share
// is a RunChannel. The window touches its widgets on its own thread only.
//
// A first Stop asks the run to stop at the end of the game being read; a
// second one ends it now, interrupting the database call in flight, and
// the summary of what was read still follows. Closing the window during a
// run lets the run end, summary and clean-up included, and closes the
// window after it; a second close ends the run now in the same way. While
// an embedded engine starts, which cannot be cut short, a second close ends
// the program at once (nothing has been read), and a second Stop lets the
// run end, reading nothing, once the engine has started.
//
// Return or Enter in the host or threshold field, or on Go, presses Go (the
// default button); on Stop it presses Stop. Esc during a run presses Stop,
// wherever the focus is; between runs it does nothing.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "RunChannel.h"
#include "run/RunDriver.h"
#include "run/Settings.h"
#include "scan/UserLocale.h"

class QShortcut;

namespace Ui {
class MainWindow;
}

namespace quarnel {

class WindowFindings;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Runs connect through the vendors' client libraries.
    explicit MainWindow(Settings settings, QWidget* parent = nullptr);
    // Runs connect through `loader`'s drivers (tests).
    MainWindow(Settings settings, gamedb::DriverLoader loader, QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // What a run reads of the window, as the window holds it now.
    std::string hostText() const;
    std::string protocolText() const;
    std::int32_t threshold() const;
    bool stopRequested() const { return channel_.stopRequested.load(); }
    // Whether a run is going on: from Go until its end is shown.
    bool isRunning() const { return running_; }

signals:
    // A run is over and its end is shown: the status, the findings, and the
    // error box once the operator has dismissed it.
    void runFinished();

public slots:
    // Starts a run on the run thread and returns; runFinished() follows its
    // end. An error that ends it is shown in the error box after the
    // clean-up, unless the operator ended the run at once.
    void startRun();
    // Between runs: sets the stop request, nothing else. During a run: the
    // first press asks the run to stop at the end of the game being read, a
    // second one ends it now.
    void requestStop();
    // Fills the protocol list from the protocol table and selects its first
    // entry; run once when the window is created.
    void fillProtocols();

protected:
    // A close during a run is put off until the run has ended; a second one
    // ends the run now.
    void closeEvent(QCloseEvent* event) override;
    // Return and Enter that no field took: Stop when it has the focus, else
    // Go.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    // The run's end, come from the run thread: the clean-up, how it ended,
    // its error, and a close that was put off.
    void finishRun();
    // A second Stop or close: interrupts the database call in flight.
    void endRunNow(bool closing);
    // Whether the run's connect, if still going, can be cut short.
    bool connectCanBeCut() const;
    void setBusy(bool busy);
    void flushLines();
    void showPackStarted(int loopIndex);
    void showProgress();
    // The bar and the text right of Stop; hidden when `text` is empty.
    void showStatus(const QString& text);

    std::unique_ptr<Ui::MainWindow> ui_;
    // Esc: enabled during a run only.
    QShortcut* stopKey_ = nullptr;
    UserLocale locale_;
    // The run's findings, the sensor map and Save…; made before the driver
    // takes the settings.
    std::unique_ptr<WindowFindings> findings_;
    // Used, and destroyed, on the run thread only; interrupt() from here.
    std::unique_ptr<RunDriver> driver_;

    RunChannel channel_;
    bool running_ = false;
    // The protocol of the run going on.
    std::string runProtocol_;
    int stopPresses_ = 0;
    int closeRequests_ = 0;
    bool endNow_ = false;
    // The loop index being scanned as last shown; -1 while connecting.
    int packShown_ = -1;
};

}  // namespace quarnel
