// The window's side of a run's findings: one Findings per run, filled by the
// walk on the run thread; the sensor map, fed at the run's hand-over points
// with a copy of what has been found so far and kept until the next Go; and
// Save…, which writes the last run's report as text, JSON or CSV, the same
// documents as quarnel-report --format. Their buttons are the window's
// (MainForm.ui), which connects them to showMap and saveClicked.
#pragma once

#include <QObject>
#include <QString>
#include <QTextCursor>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/Findings.h"
#include "report/FindingsWriters.h"
#include "run/RunDriver.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

class QPlainTextEdit;
class QWidget;

namespace quarnel {

class SensorMap;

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
    void attach(QWidget& form, QWidget& topPanel, QPlainTextEdit& pane);

    // Window thread, as Go is pressed: a fresh model for the run.
    void runStarting(std::string host, std::string protocol, std::int32_t threshold);
    // Run thread: what the run driver gets, which passes everything on to
    // `relay` while it keeps the report's lines and where each pack starts.
    RunView& view(RunView& relay);
    RunOptions options() { return {&findings_, std::nullopt}; }
    // Run thread, at the run's event points: the map gets a copy of the
    // findings so far, at most every 50 ms (the latest one, if the window
    // lags). The findings at the end come with runEnded.
    void publish();
    // Window thread, right after `lines` (each ending in a line break) went
    // into the pane.
    void linesShown(const QString& lines);
    // Window thread, once the run is over; `failure` is what ended it,
    // `endedNow` whether the operator ended it at once (a second Stop or
    // close), `scanned` whether it got as far as its first pack. The map
    // shows the run's last findings.
    void runEnded(const std::exception_ptr& failure, bool endedNow, bool scanned);

    // The last run's report in `format`, written to `path` whole or not at
    // all. Throws Error with the reason when it cannot be written, or when
    // the run wrote no line to save as text.
    void saveReport(const QString& path, OutputFormat format) const;
    // The document Save writes.
    std::string reportDocument(OutputFormat format) const;

    SensorMap& map() { return *map_; }
    // The last run's findings; window thread, once the run has ended.
    const Findings& findings() const { return findings_; }

public slots:
    void showMap();
    // The file dialog, then saveReport; an error goes to the error box.
    void saveClicked();
    // Scrolls the pane to the first line of the pack's games in the run.
    void showPackLines(int packId);

private:
    class Feed;
    struct Snapshot {
        Findings findings;
        // The pack id and the run's line count when its scan started.
        std::vector<std::pair<int, std::int64_t>> packStarts;
    };
    // A stretch of the run's lines that went into the pane in one piece.
    // The cursor at its first line moves with what the operator types
    // before it; a pack's first line is always a batch's first (the relay
    // hands the lines over at each pack's end), so what is typed within
    // the lines of an earlier pack does not move the jump either.
    struct Batch {
        std::int64_t firstLine;
        QTextCursor first;
    };

    void takeSnapshot();

    const UserLocale& locale_;
    const std::int32_t deadAfter_;
    const std::int32_t weakBelow_;
    QWidget* form_ = nullptr;
    QWidget* topPanel_ = nullptr;
    QPlainTextEdit* pane_ = nullptr;
    SensorMap* map_ = nullptr;

    // Written by the run thread during a run, read by the window after it.
    Findings findings_;
    std::unique_ptr<Feed> feed_;
    std::chrono::steady_clock::time_point lastPublished_;
    bool hasReport_ = false;

    // Handed from the run thread to the window.
    std::mutex snapshotGuard_;
    std::optional<Snapshot> latest_;
    bool snapshotPosted_ = false;

    // Window thread only.
    std::vector<std::pair<int, std::int64_t>> packStarts_;
    std::vector<Batch> batches_;
    std::int64_t linesShown_ = 0;
};

}  // namespace quarnel
