// The window's side of a run's findings: one Findings per run, filled by the
// walk on the run thread; the sensor map, fed while the run goes on and kept
// until the next Go; the map's jump to a pack's lines in the pane; and
// Save…, which writes the last run's report as text (with its digest), JSON
// or CSV, the same documents as quarnel-report --digest or --format. It owns
// the pieces that do each (ReportTranscript, FindingsHandOver,
// PackLineIndex, SaveReport.h) and says when each runs; their buttons are
// the window's (MainWindow.ui), which connects them to showMap and
// saveClicked. Not the run: the window starts it and hands this its ends.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FindingsHandOver.h"
#include "PackLineIndex.h"
#include "ReportTranscript.h"
#include "report/Findings.h"
#include "report/FindingsWriters.h"
#include "run/RunOptions.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

class QPlainTextEdit;
class QString;
class QWidget;

namespace quarnel {

class SensorMap;
struct RunOutcome;  // run/RunOutcome.h

class WindowFindings : public QObject {
    Q_OBJECT

public:
    // REQUIRES: `locale` outlives this.
    WindowFindings(std::int32_t deadAfter, std::int32_t weakBelow, const UserLocale& locale);
    ~WindowFindings() override;
    WindowFindings(const WindowFindings&) = delete;
    WindowFindings& operator=(const WindowFindings&) = delete;

    // Makes the map, a window of its own beside `form`, never over
    // `topPanel`, its controls; `pane` is where the run's lines go.
    // REQUIRES: all three outlive this.
    void attach(QWidget& form, QWidget& topPanel, QPlainTextEdit& pane);

    // Window thread, as Go is pressed: a fresh model for the run.
    void runStarting(std::string host, std::string protocol, std::int32_t threshold);
    // Run thread: what the run driver gets, a transcript in front of
    // `windowView`, which gets every call.
    RunView& view(RunView& windowView);
    RunOptions options() { return {&findings_, std::nullopt}; }
    // Window thread, right after `lines` (each ending in a line break) went
    // into the pane.
    void linesShown(const QString& lines);
    // Window thread, once the run is over: how it ended, and whether the
    // operator ended it at once (a second Stop or close). The map shows the
    // run's last findings.
    void runEnded(const RunOutcome& outcome, bool endedNow);

    // The last run's findings; window thread, once the run has ended.
    const Findings& findings() const { return findings_; }

public slots:
    void showMap();
    // The file dialog, then the write; an error goes to the error box.
    void saveClicked();
    // Scrolls the pane to the first line of the pack's games in the run.
    void showPackLines(int packId);

private:
    void showSnapshot(FindingsSnapshot& snapshot);
    // The last run's report in `format`: the document Save writes.
    std::string reportDocument(OutputFormat format) const;

    const UserLocale& locale_;
    const std::int32_t deadAfter_;
    const std::int32_t weakBelow_;
    QWidget* form_ = nullptr;
    QWidget* topPanel_ = nullptr;
    QPlainTextEdit* pane_ = nullptr;
    SensorMap* map_ = nullptr;

    // Written by the run thread during a run, read by the window after it.
    Findings findings_;
    std::unique_ptr<ReportTranscript> transcript_;
    bool hasReport_ = false;

    FindingsHandOver handOver_;
    // Window thread only; made with the pane.
    std::optional<PackLineIndex> lines_;
};

}  // namespace quarnel
