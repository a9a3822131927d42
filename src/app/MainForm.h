// The main window: the host, protocol and threshold fields, Go, Stop and the
// output pane. It is the run's RunView and owns the run driver; a press of
// Go runs one whole run on the window's thread, letting pending events
// (Stop, a changed threshold, a request to close) through while rows stream.
//
// Lines are gathered and appended to the pane in one call at an event pump
// at most every 50 ms, and at the end of a run: appending them one by one
// would cost far more than reading the rows. Closing the window during a
// run lets the run end, summary and clean-up included, and closes the
// window after it.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <memory>

#include "RunDriver.h"
#include "Settings.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace Ui {
class TForm1;
}

namespace quarnel {

class TForm1 : public QWidget, public RunView {
    Q_OBJECT

public:
    // Runs connect through the vendors' client libraries.
    explicit TForm1(Settings settings, QWidget* parent = nullptr);
    // Runs connect through `loader`'s drivers (tests).
    TForm1(Settings settings, gamedb::DriverLoader loader, QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Least time between two event pumps of a run, 10 ms unless changed.
    // Tests set 0 to let events through after every row.
    void setEventPumpInterval(qint64 milliseconds) { pumpInterval_ = milliseconds; }

    // RunView
    std::string hostText() override;
    std::string protocolText() override;
    std::int32_t threshold() override;
    void appendLine(std::string_view line) override;
    bool stopRequested() override { return StopRequested; }
    void clearStopRequest() override { StopRequested = false; }
    void processPendingEvents() override;
    void setBusy(bool busy) override;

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
    void buildWindow();
    void flushLines();

    std::unique_ptr<Ui::TForm1> ui;
    UserLocale locale_;
    RunDriver driver_;
    bool StopRequested = false;

    bool running_ = false;
    bool closeRequested_ = false;
    QElapsedTimer sinceLastPump_;
    QElapsedTimer sinceLastFlush_;
    qint64 pumpInterval_ = 10;
    int rowsSinceClockRead_ = 0;
    // Lines not yet in the pane, each preceded by a line break.
    QString pendingLines_;
    int pendingLineCount_ = 0;
};

}  // namespace quarnel
