#include "MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <chrono>

#include "ErrorBox.h"
#include "RunThread.h"
#include "WindowFindings.h"
#include "WindowPlacement.h"
#include "gamedb/ClientLibraries.h"
#include "scan/RunState.h"
#include "scan/RunView.h"
#include "ui_MainForm.h"

namespace quarnel {

// The run's view of the window, used on the run thread only. It hands the
// window lines and progress, and takes the window's threshold and stop
// request at the run's event points.
class TForm1::RunRelay final : public RunView {
public:
    RunRelay(TForm1& form, std::string host, std::string protocol)
        : form_(form), host_(std::move(host)), protocol_(std::move(protocol)),
          threshold_(form.publishedThreshold_.load()), lastEvents_(Clock::now()),
          lastHandOver_(lastEvents_)
    {
    }

    std::string hostText() override { return host_; }
    std::string protocolText() override { return protocol_; }
    std::int32_t threshold() override { return threshold_; }
    bool stopRequested() override { return stop_; }
    // The window cleared its own request when it handed the run over.
    void clearStopRequest() override { stop_ = false; }

    void appendLine(std::string_view line) override
    {
        pending_ += u'\n';
        pending_ += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        ++pendingCount_;
    }

    void processPendingEvents() override
    {
        // A clock read costs nanoseconds, a row about a microsecond.
        const Clock::time_point now = Clock::now();
        if (!firstRowOfPack_ && pendingCount_ < largeBatch && now - lastEvents_ < eventInterval)
            return;
        firstRowOfPack_ = false;
        lastEvents_ = now;
        stop_ = form_.publishedStop_.load();
        threshold_ = form_.publishedThreshold_.load();
        if (pendingCount_ >= largeBatch || now - lastHandOver_ >= handOverInterval) {
            handOver();
            lastHandOver_ = now;
            form_.findings_->publish();
        }
    }

    void packStarted(int loopIndex) override
    {
        firstRowOfPack_ = true;
        QMetaObject::invokeMethod(
            &form_, [form = &form_, loopIndex] { form->showPackStarted(loopIndex); },
            Qt::QueuedConnection);
    }

    // The window shows the busy state from Go to the end of the run; what
    // must not wait for that end are the run's last lines.
    void setBusy(bool busy) override
    {
        if (!busy)
            handOver();
    }

    // Hands the lines gathered so far to the pane.
    void handOver()
    {
        if (pendingCount_ == 0)
            return;
        {
            // One batch at a time: a run that makes lines faster than the
            // pane takes them waits for it, instead of piling them up.
            std::unique_lock lock(form_.outboxGuard_);
            form_.outboxTaken_.wait(lock, [this] { return form_.outbox_.isEmpty(); });
            form_.outbox_.swap(pending_);
        }
        pendingCount_ = 0;
        QMetaObject::invokeMethod(
            &form_, [form = &form_] { form->flushLines(); }, Qt::QueuedConnection);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto eventInterval = std::chrono::milliseconds(10);
    static constexpr auto handOverInterval = std::chrono::milliseconds(50);
    static constexpr int largeBatch = 1000;

    TForm1& form_;
    const std::string host_;
    const std::string protocol_;
    std::int32_t threshold_;
    bool stop_ = false;
    bool firstRowOfPack_ = false;
    Clock::time_point lastEvents_;
    Clock::time_point lastHandOver_;
    QString pending_;
    int pendingCount_ = 0;
};

TForm1::TForm1(Settings settings, QWidget* parent)
    : TForm1(std::move(settings), &gamedb::loadClientDriver, parent)
{
}

TForm1::TForm1(Settings settings, gamedb::DriverLoader loader, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TForm1>()),
      findings_(std::make_unique<WindowFindings>(settings.deadAfter, locale_)),
      driver_(std::make_unique<RunDriver>(std::move(settings), locale_, std::move(loader)))
{
    buildWindow();
    FormCreate();
}

TForm1::~TForm1()
{
    // Its connection may hold what a client library gave out.
    RunThread::instance().call([this] { driver_.reset(); });
}

void TForm1::buildWindow()
{
    ui->setupUi(this);
    setBackgroundRole(QPalette::Button);
    // Designer cannot say "fixed pitch"; fontconfig then picks a monospaced
    // fallback when Courier itself is missing.
    QFont memoFont = ui->Memo1->font();
    memoFont.setFixedPitch(true);
    memoFont.setStyleHint(QFont::TypeWriter);
    ui->Memo1->setFont(memoFont);
    // Labels size themselves to their text, as labels do by default where the
    // layout was made: a stand-in for Tahoma is a little wider, and its text
    // must not be cut.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label5})
        label->resize(label->size().expandedTo(label->sizeHint()));
    ui->ProgressBar1->setRange(0, packCount);
    ui->ProgressBar1->hide();
    ui->Label4->hide();
    findings_->attach(*this, *ui->TopPanel, *ui->Memo1);
    placeOnScreen(*this);

    connect(ui->btnGo, &QPushButton::clicked, this, &TForm1::btnGoClick);
    connect(ui->btnStop, &QPushButton::clicked, this, &TForm1::btnStopClick);
    // Every change of the field's text, also one that is not yet a valid
    // value (the spin box itself signals only those), is what a run reads.
    publishedThreshold_ = threshold();
    connect(ui->Threshold->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this] { publishedThreshold_ = threshold(); });
}

void TForm1::FormCreate()
{
    ui->Protocol->setCurrentIndex(0);
}

void TForm1::btnGoClick()
{
    if (running_)  // Go is disabled during a run
        return;
    callHandler(this, [this] {
        if (const std::exception_ptr failure = runAndWait())
            std::rethrow_exception(failure);
    });
    if (closeRequested_)
        close();
}

std::exception_ptr TForm1::runAndWait()
{
    // What a run does first, with no event in between: the busy state, the
    // stop request cleared, the host and protocol read.
    running_ = true;
    runEnded_ = false;
    runFailure_ = nullptr;
    setBusy(true);
    StopRequested = false;
    publishedStop_ = false;
    publishedThreshold_ = threshold();
    packShown_ = -1;
    showProgress();
    findings_->runStarting(hostText(), protocolText(), publishedThreshold_);

    RunThread::instance().post([this, host = hostText(), protocol = protocolText()] {
        std::exception_ptr failure;
        try {
            RunRelay relay(*this, host, protocol);
            try {
                driver_->btnGoClick(findings_->view(relay), findings_->extras());
            } catch (...) {
                failure = std::current_exception();
            }
            relay.handOver();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                runFailure_ = failure;
                runEnded_ = true;
            },
            Qt::QueuedConnection);
    });
    // The run's messages come as events, its end among them.
    QEventLoop waiting;
    while (!runEnded_)
        waiting.processEvents(QEventLoop::WaitForMoreEvents);

    flushLines();
    setBusy(false);
    ui->ProgressBar1->hide();
    ui->Label4->hide();
    running_ = false;
    findings_->runEnded(runFailure_);
    return std::exchange(runFailure_, nullptr);
}

void TForm1::btnStopClick()
{
    StopRequested = true;
    publishedStop_ = true;
    if (running_)
        showProgress();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (running_) {
        closeRequested_ = true;
        showProgress();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

std::string TForm1::hostText() const
{
    return ui->HostName->text().toStdString();
}

std::string TForm1::protocolText() const
{
    return ui->Protocol->currentText().toStdString();
}

std::int32_t TForm1::threshold() const
{
    return ui->Threshold->typedValue();
}

void TForm1::setBusy(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ui->btnGo->setEnabled(false);
    } else {
        QApplication::restoreOverrideCursor();
        ui->btnGo->setEnabled(true);
    }
}

void TForm1::showPackStarted(int loopIndex)
{
    packShown_ = loopIndex;
    showProgress();
}

void TForm1::showProgress()
{
    ui->ProgressBar1->setValue(packShown_ + 1);
    QString text;
    if (closeRequested_)
        text = QStringLiteral("Closing when the run has ended…");
    else if (StopRequested)
        text = QStringLiteral("Stopping after this game…");
    else if (packShown_ < 0)
        text = QStringLiteral("Connecting…");
    else
        text = QStringLiteral("Pack %1 of %2").arg(packShown_ + 1).arg(packCount);
    ui->Label4->setText(text);
    ui->ProgressBar1->show();
    ui->Label4->show();
}

void TForm1::flushLines()
{
    QString lines;
    {
        const std::lock_guard lock(outboxGuard_);
        lines.swap(outbox_);
    }
    outboxTaken_.notify_one();
    ui->Memo1->appendLines(lines);
    findings_->linesShown(lines);
}

}  // namespace quarnel
