#include "WindowFindings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "ErrorBox.h"
#include "SensorMap.h"
#include "WindowPlacement.h"
#include "gamedb/Error.h"
#include "gamedb/MessageText.h"
#include "run/EndedAtOnce.h"
#include "scan/ScanPackHits.h"

namespace quarnel {

namespace {

const QString textFilter = QStringLiteral("Text (*.txt)");
const QString jsonFilter = QStringLiteral("JSON (*.json)");
const QString csvFilter = QStringLiteral("CSV (*.csv)");

std::optional<OutputFormat> formatOfSuffix(const QString& suffix)
{
    if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return OutputFormat::text;
    if (suffix.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
        return OutputFormat::json;
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return OutputFormat::csv;
    return std::nullopt;
}

OutputFormat formatOfFilter(const QString& filter)
{
    if (filter == jsonFilter)
        return OutputFormat::json;
    if (filter == csvFilter)
        return OutputFormat::csv;
    return OutputFormat::text;
}

QString suffixOf(const QString& filter)
{
    return filter.section(QLatin1String("*."), 1).chopped(1);
}

// The message of the error box that the window shows for `failure`.
std::string messageOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}

// The format's suffix on a name without one, whichever way the filter was
// chosen.
class SaveDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        setDefaultSuffix(suffixOf(selectedNameFilter()));
        QFileDialog::accept();
    }
};

}  // namespace

// The run's view as the run driver sees it, on the run thread: everything
// goes on to the window's relay, and on the way it keeps the report's lines
// as the run wrote them, the line count at each pack's start, and whether
// the run took a stop request.
class WindowFindings::Feed final : public RunView {
public:
    Feed(WindowFindings& owner, RunView& relay, bool eventLog)
        : owner_(owner), relay_(relay), eventLog_(eventLog)
    {
    }

    void appendLine(std::string_view line) override
    {
        text.append(line);
        text.push_back('\n');
        ++lines_;
        relay_.appendLine(line);
    }
    std::string hostText() override { return relay_.hostText(); }
    std::string protocolText() override { return relay_.protocolText(); }
    std::int32_t threshold() override { return relay_.threshold(); }
    bool stopRequested() override
    {
        const bool stop = relay_.stopRequested();
        if (stop && !stopped)
            packsAtStop = static_cast<int>(packStarts.size());
        stopped = stopped || stop;
        return stop;
    }
    void clearStopRequest() override
    {
        stopped = false;
        packsAtStop = 0;
        relay_.clearStopRequest();
    }
    // The map follows the pane: both are fed at the run's event points.
    void processPendingEvents() override
    {
        relay_.processPendingEvents();
        owner_.publish();
    }
    void packStarted(int loopIndex) override
    {
        const int packId = eventLog_ ? loopIndex : hitTablePackId(loopIndex);
        packStarts.emplace_back(packId, lines_);
        relay_.packStarted(loopIndex);
    }
    void setBusy(bool busy) override { relay_.setBusy(busy); }

    // The report's lines, each ending in a line break: what quarnel-report
    // writes on standard output for the same run.
    std::string text;
    std::vector<std::pair<int, std::int64_t>> packStarts;
    bool stopped = false;
    // The packs begun when the stop was taken: the run goes on through the
    // rest of the loop without reading them.
    int packsAtStop = 0;

private:
    WindowFindings& owner_;
    RunView& relay_;
    const bool eventLog_;
    std::int64_t lines_ = 0;
};

WindowFindings::WindowFindings(std::int32_t deadAfter, std::int32_t weakBelow,
                               const UserLocale& locale)
    : locale_(locale), deadAfter_(deadAfter), weakBelow_(weakBelow)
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
    map_ = new SensorMap(locale_, &form);
    connect(map_, &SensorMap::packActivated, this, &WindowFindings::showPackLines);
}

void WindowFindings::runStarting(std::string host, std::string protocol, std::int32_t threshold)
{
    findings_ = Findings();
    RunDescription& facts = findings_.run;
    facts.eventLog = RunDriver::usesEventLog(protocol);
    facts.protocol = std::move(protocol);
    facts.host = std::move(host);
    facts.threshold = threshold;
    facts.deadAfter = deadAfter_;
    facts.weakBelow = weakBelow_;
    feed_.reset();
    hasReport_ = false;
    packStarts_.clear();
    batches_.clear();
    linesShown_ = 0;
    if (map_)
        map_->runStarting(findings_);
}

RunView& WindowFindings::view(RunView& relay)
{
    feed_ = std::make_unique<Feed>(*this, relay, findings_.run.eventLog);
    lastPublished_ = std::chrono::steady_clock::now();
    return *feed_;
}

void WindowFindings::publish()
{
    // A refill of the map costs the window far more than a hand-over of
    // lines, which may come every 1,000 lines.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPublished_ < std::chrono::milliseconds(50))
        return;
    lastPublished_ = now;
    Snapshot snapshot{findings_.withoutNoHitGames(), feed_ ? feed_->packStarts
                                                           : decltype(Snapshot::packStarts){}};
    {
        const std::lock_guard lock(snapshotGuard_);
        latest_ = std::move(snapshot);
        if (snapshotPosted_)
            return;
        snapshotPosted_ = true;
    }
    QMetaObject::invokeMethod(this, [this] { takeSnapshot(); }, Qt::QueuedConnection);
}

void WindowFindings::takeSnapshot()
{
    std::optional<Snapshot> snapshot;
    {
        const std::lock_guard lock(snapshotGuard_);
        snapshot.swap(latest_);
        snapshotPosted_ = false;
    }
    if (!snapshot)
        return;
    packStarts_ = std::move(snapshot->packStarts);
    if (map_)
        map_->showFindings(snapshot->findings,
                           {RunProgress::Stage::running, static_cast<int>(packStarts_.size())});
}

void WindowFindings::linesShown(const QString& lines)
{
    const auto count = static_cast<int>(lines.count(QLatin1Char('\n')));
    if (count == 0 || !pane_)
        return;
    // Each line ends in a line break, so the pane ends in an empty block
    // (unless the operator has typed there since).
    const int after = pane_->document()->lastBlock().text().isEmpty() ? 1 : 0;
    const QTextBlock first =
        pane_->document()->findBlockByNumber(pane_->blockCount() - count - after);
    batches_.push_back({linesShown_, QTextCursor(first)});
    linesShown_ += count;
}

void WindowFindings::runEnded(const std::exception_ptr& failure, bool endedNow, bool scanned)
{
    RunDescription& facts = findings_.run;
    facts.complete = !failure && feed_ && !feed_->stopped;
    facts.error = failure ? std::optional(messageOf(failure)) : std::nullopt;
    // Whatever failed once the operator ended the run, that is why it ended,
    // in quarnel-report's words for the same end; a run that ended whole
    // before the end came ended whole.
    if (endedNow && !facts.complete)
        facts.error = scanned ? endedNowText : connectEndedText;
    hasReport_ = true;
    // The run thread is done with the findings: no copy needed.
    if (feed_)
        packStarts_ = feed_->packStarts;
    // A run the operator ended at once was stopped, whatever failed after.
    const RunProgress::Stage stage = facts.complete          ? RunProgress::Stage::complete
                                     : failure && !endedNow ? RunProgress::Stage::failed
                                                            : RunProgress::Stage::stopped;
    // A stopped run goes on through the loop without reading: it stopped in
    // the last pack it has findings of, as the summary says, or where the
    // stop came if it had none.
    int packsStarted = static_cast<int>(packStarts_.size());
    if (stage == RunProgress::Stage::stopped) {
        packsStarted = feed_ ? feed_->packsAtStop : 0;
        if (!findings_.packs().empty()) {
            const int last = findings_.packs().back().pack;
            const auto at = std::find_if(packStarts_.begin(), packStarts_.end(),
                                         [last](const auto& entry) { return entry.first == last; });
            if (at != packStarts_.end())
                packsStarted = static_cast<int>(at - packStarts_.begin()) + 1;
        }
    }
    if (map_)
        map_->showFindings(findings_, {stage, packsStarted});
}

std::string WindowFindings::reportDocument(OutputFormat format) const
{
    if (format == OutputFormat::text)
        return feed_ ? feed_->text : std::string();
    return findingsDocument(format, findings_);
}

void WindowFindings::saveReport(const QString& path, OutputFormat format) const
{
    const std::string document = reportDocument(format);
    // An empty file would look like a report that lost its lines.
    if (format == OutputFormat::text && document.empty())
        throw Error("The last run read nothing, so its report has no lines: there is nothing "
                    "to save as text. Save it as JSON to keep why the run ended.");
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(document.data(), static_cast<qint64>(document.size())) ==
                             static_cast<qint64>(document.size()) &&
                         file.commit();
    if (!written)
        throw Error("Cannot save the report to " + gamedb::quoted(path.toStdString(), 1024) +
                    ": " + file.errorString().toStdString() +
                    ". Choose a folder you may write to, with room to spare.");
}

void WindowFindings::saveClicked()
{
    if (!hasReport_)
        return;
    SaveDialog dialog(form_, tr("Save the report"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({textFilter, jsonFilter, csvFilter});
    dialog.setDefaultSuffix(suffixOf(textFilter));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    dialog.selectFile(QStringLiteral("quarnel-report.txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // A suffix typed by the operator says more than the filter left as it was.
    const OutputFormat format = formatOfSuffix(QFileInfo(path).suffix())
                                    .value_or(formatOfFilter(dialog.selectedNameFilter()));
    callHandler(form_, [&] { saveReport(path, format); });
}

void WindowFindings::showMap()
{
    if (!map_)
        return;
    // Placed afresh at each opening: the main window may have moved.
    if (!map_->isVisible() && form_ && topPanel_) {
        // Beside the window rather than over it, with its labels cut short
        // if need be.
        placeBeside(*map_, map_->sizeHint(), map_->sizeForRows(8, true), *form_, *topPanel_);
    }
    map_->show();
    map_->raise();
    map_->activateWindow();
}

void WindowFindings::showPackLines(int packId)
{
    if (!pane_ || batches_.empty())
        return;
    const auto start = std::find_if(packStarts_.begin(), packStarts_.end(),
                                    [packId](const auto& entry) { return entry.first == packId; });
    if (start == packStarts_.end())
        return;
    // The batch that holds the pack's first line; a pack whose lines are
    // not in the pane yet is shown from the pane's end.
    const std::int64_t line = std::min(start->second, linesShown_ - 1);
    const auto batch = std::prev(std::upper_bound(
        batches_.begin(), batches_.end(), line,
        [](std::int64_t wanted, const Batch& b) { return wanted < b.firstLine; }));
    const auto blockNumber =
        static_cast<int>(batch->first.block().blockNumber() + (line - batch->firstLine));
    const QTextBlock block = pane_->document()->findBlockByNumber(
        std::min(blockNumber, pane_->blockCount() - 1));
    pane_->setTextCursor(QTextCursor(block));
    // The pack's first line at the top of the pane, where it can be.
    pane_->verticalScrollBar()->setValue(block.firstLineNumber());
}

}  // namespace quarnel
