#include "WindowFindings.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <vector>

#include "ErrorBox.h"
#include "RunEndStatus.h"
#include "SaveReport.h"
#include "SensorMap.h"
#include "WindowPlacement.h"
#include "report/FindingsDigest.h"
#include "run/EndedAtOnce.h"
#include "run/RunDriver.h"
#include "run/RunOutcome.h"

namespace quarnel {

WindowFindings::WindowFindings(std::int32_t deadAfter, std::int32_t weakBelow,
                               const UserLocale& locale)
    : locale_(locale),
      deadAfter_(deadAfter),
      weakBelow_(weakBelow),
      handOver_([this](FindingsSnapshot& snapshot) { showSnapshot(snapshot); })
{
    findings_.run.deadAfter = deadAfter;
    findings_.run.weakBelow = weakBelow;
}

WindowFindings::~WindowFindings() = default;

void WindowFindings::attach(QWidget& form, QWidget& topPanel, QPlainTextEdit& pane)
{
    form_ = &form;
    pane_ = &pane;
    topPanel_ = &topPanel;
    lines_.emplace(pane);
    map_ = new SensorMap(locale_, &form);
    map_->clear(findings_.run);
    connect(map_, &SensorMap::packActivated, this, &WindowFindings::showPackLines);
}

void WindowFindings::runStarting(std::string host, std::string protocol, std::int32_t threshold)
{
    findings_ = Findings();
    findings_.run = RunDriver::describeRun(std::move(protocol), std::move(host), threshold,
                                           deadAfter_, weakBelow_);
    transcript_.reset();
    hasReport_ = false;
    if (lines_)
        lines_->clear();
    if (map_)
        map_->runStarting(findings_);
}

RunView& WindowFindings::view(RunView& windowView)
{
    // The map follows the pane: both are fed at the run's event points.
    const auto snapshot = [this] {
        return FindingsSnapshot{findings_.withoutNoHitGames(), transcript_->packStarts()};
    };
    transcript_ = std::make_unique<ReportTranscript>(
        windowView, findings_.run.family, [this, snapshot] { handOver_.offer(snapshot); },
        [this, snapshot] { handOver_.settle(snapshot); });
    handOver_.restart();
    return *transcript_;
}

void WindowFindings::showSnapshot(FindingsSnapshot& snapshot)
{
    const auto packsStarted = static_cast<int>(snapshot.packStarts.size());
    if (lines_)
        lines_->setPackStarts(std::move(snapshot.packStarts));
    if (map_)
        map_->showFindings(snapshot.findings, {RunProgress::Stage::running, packsStarted});
}

void WindowFindings::linesShown(const QString& lines)
{
    if (lines_)
        lines_->linesShown(lines);
}

void WindowFindings::runEnded(const RunOutcome& outcome, bool endedNow)
{
    RunDescription& facts = findings_.run;
    facts.complete = outcome.complete();
    facts.error = outcome.error ? std::optional(outcome.errorMessage()) : std::nullopt;
    // Whatever failed once the operator ended the run, that is why it ended,
    // in quarnel-report's words for the same end; a run that ended whole
    // before the end came ended whole.
    if (endedNow && !facts.complete)
        facts.error = outcome.packInProgress >= 0 ? documentEndedNowText : connectEndedText;
    hasReport_ = true;
    // What the run thread handed over last is older than what follows.
    handOver_.discard();
    // The run thread is done with the transcript.
    if (lines_)
        lines_->setPackStarts(transcript_ ? transcript_->packStarts() : std::vector<PackStart>());
    if (map_)
        map_->showFindings(findings_, runEndProgress(outcome, endedNow));
}

std::string WindowFindings::reportDocument(OutputFormat format) const
{
    if (format != OutputFormat::text)
        return findingsDocument(format, findings_);
    if (!transcript_ || transcript_->text().empty())
        return {};
    // The report's lines, then the digest as quarnel-report --digest prints
    // it after them.
    TextLines document;
    document.text = transcript_->text();
    if (findings_.scansEnded())
        appendDigest(findings_, locale_, document);
    return std::move(document.text);
}

void WindowFindings::saveClicked()
{
    if (!hasReport_)
        return;
    if (const std::optional<SaveTarget> target = askWhereToSave(form_))
        callHandler(form_, [&] { writeReport(*target, reportDocument(target->format)); });
}

void WindowFindings::showMap()
{
    if (!map_)
        return;
    // Placed afresh at each opening: the main window may have moved.
    if (!map_->isVisible() && form_ && topPanel_) {
        // Beside the window rather than over it, but never so narrow that
        // its headers are cut.
        placeBeside(*map_, map_->sizeHint(), map_->sizeForRows(8), *form_, *topPanel_);
    }
    map_->show();
    map_->raise();
    map_->activateWindow();
}

void WindowFindings::showPackLines(int packId)
{
    if (!lines_)
        return;
    const QTextBlock block = lines_->firstBlock(packId);
    if (!block.isValid())
        return;
    pane_->setTextCursor(QTextCursor(block));
    // The pack's first line at the top of the pane, where it can be.
    pane_->verticalScrollBar()->setValue(block.firstLineNumber());
}

}  // namespace quarnel
