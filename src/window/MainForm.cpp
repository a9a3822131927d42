#include "MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "DatabaseThread.h"
#include "ErrorBox.h"
#include "WindowFindings.h"
#include "WindowPlacement.h"
#include "WindowRunView.h"
#include "gamedb/ClientLibraries.h"
#include "gamedb/Protocols.h"
#include "gamedb/QuickExit.h"
#include "report/SensorStates.h"
#include "scan/RunState.h"
#include "ui_MainForm.h"

namespace quarnel {

namespace {

// Ends the program without waiting for the run thread, which is stuck in
// an engine's start that cannot be cut short. Nothing has been read, so
// nothing is lost; the engine's files are only ever read.
[[noreturn]] void endProgramNow()
{
    gamedb::beforeQuickExit();
    std::fflush(nullptr);
    std::_Exit(0);
}

QString packOf(int loopIndex)
{
    return QStringLiteral("pack %1 of %2").arg(loopIndex + 1).arg(packCount);
}

// What the summary covers when `lastRead` is the last loop index it holds.
QString coverage(int lastRead)
{
    if (lastRead < 0)
        return QStringLiteral("nothing was read");
    if (lastRead == 0)
        return QStringLiteral("the summary covers pack 1");
    return QStringLiteral("the summary covers packs 1 to %1").arg(lastRead + 1);
}

}  // namespace

TForm1::TForm1(Settings settings, QWidget* parent)
    : TForm1(std::move(settings), &gamedb::loadClientDriver, parent)
{
}

TForm1::TForm1(Settings settings, gamedb::DriverLoader loader, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TForm1>()),
      findings_(std::make_unique<WindowFindings>(settings.deadAfter, settings.weakBelow, locale_)),
      driver_(std::make_unique<RunDriver>(std::move(settings), locale_, std::move(loader)))
{
    buildWindow();
    FormCreate();
}

TForm1::~TForm1()
{
    // Its connection may hold what a client library gave out.
    DatabaseThread::instance().call([this] { driver_.reset(); });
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
    // The same for the buttons of the map and Save, which their layout keeps
    // apart; the smallest window still shows them whole, with the margin
    // that the pane keeps to the window's edge.
    QWidget& buttons = *ui->FindingsButtons;
    buttons.resize(buttons.size().expandedTo(buttons.sizeHint()));
    ui->TopPanel->setMinimumWidth(std::max(ui->TopPanel->minimumWidth(),
                                           buttons.geometry().right() + 1 +
                                               ui->MemoMargins->contentsMargins().right()));
    ui->ProgressBar1->setRange(0, packCount);
    ui->ProgressBar1->hide();
    ui->Label4->hide();
    findings_->attach(*this, *ui->TopPanel, *ui->Memo1);
    placeOnScreen(*this);

    connect(ui->btnGo, &QPushButton::clicked, this, &TForm1::btnGoClick);
    connect(ui->btnStop, &QPushButton::clicked, this, &TForm1::btnStopClick);
    connect(ui->btnSensorMap, &QPushButton::clicked, findings_.get(), &WindowFindings::showMap);
    connect(ui->btnSave, &QPushButton::clicked, findings_.get(), &WindowFindings::saveClicked);
    // Every change of the field's text, also one that is not yet a valid
    // value (the spin box itself signals only those), is what a run reads.
    channel_.threshold = threshold();
    connect(ui->Threshold->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this] { channel_.threshold = threshold(); });
    connect(&channel_, &RunChannel::linesReady, this, &TForm1::flushLines);
    connect(&channel_, &RunChannel::packStarted, this, &TForm1::showPackStarted);
    connect(&channel_, &RunChannel::runEnded, this, [this] { runEnded_ = true; });
}

void TForm1::FormCreate()
{
    ui->Protocol->clear();
    for (const gamedb::Protocol& protocol : gamedb::protocols)
        ui->Protocol->addItem(QString::fromUtf8(protocol.name.data(),
                                                static_cast<qsizetype>(protocol.name.size())));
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
    if (std::exchange(closeRequests_, 0) > 0)
        close();
}

std::exception_ptr TForm1::runAndWait()
{
    // What a run does first, with no event in between: the busy state, the
    // stop request cleared, the host and protocol read.
    running_ = true;
    runEnded_ = false;
    setBusy(true);
    StopRequested = false;
    stopPresses_ = 0;
    endNow_ = false;
    channel_.stopRequested = false;
    channel_.endNowRequested = false;
    channel_.threshold = threshold();
    channel_.packInProgress = -1;
    channel_.stoppedInPack = RunChannel::notStopped;
    channel_.lastPackRead = -1;
    runProtocol_ = protocolText();
    packShown_ = -1;
    showProgress();
    findings_->runStarting(hostText(), runProtocol_, channel_.threshold);
    ui->btnSave->setEnabled(false);  // until the run has a report to save

    DatabaseThread::instance().post([this, host = hostText(), protocol = runProtocol_] {
        std::exception_ptr failure;
        try {
            WindowRunView windowView(channel_, host, protocol);
            try {
                driver_->btnGoClick(findings_->view(windowView), findings_->options());
            } catch (...) {
                failure = std::current_exception();
            }
            windowView.handOver();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        channel_.finish(failure);
    });
    // The run's messages come as events, its end among them.
    QEventLoop waiting;
    while (!runEnded_)
        waiting.processEvents(QEventLoop::WaitForMoreEvents);

    flushLines();
    setBusy(false);
    std::exception_ptr failure = channel_.failure();
    findings_->runEnded(failure, endNow_, channel_.packInProgress >= 0);
    ui->btnSave->setEnabled(true);
    int packsRead = 0;
    const QString status = endStatus(failure != nullptr, packsRead);
    ui->ProgressBar1->setValue(packsRead);
    showStatus(status);
    running_ = false;
    // An end the operator asked for is no error of the run's.
    return endNow_ ? nullptr : failure;
}

QString TForm1::endStatus(bool failed, int& packsRead) const
{
    // Where reading ended: where a Stop was taken, or where the end or the
    // error came; and how far the summary goes, which may be a pack less
    // when that pack's query had not yet given a row.
    const int stopped = channel_.stoppedInPack;
    const int endedIn =
        stopped != RunChannel::notStopped ? stopped : channel_.packInProgress.load();
    const int lastRead = channel_.lastPackRead;
    const bool complete = !failed && stopped == RunChannel::notStopped;
    packsRead = complete ? packCount : lastRead + 1;
    if (complete)  // also when it ended whole before an end asked for came
        return finishedText();
    if (endNow_ || !failed) {
        if (endedIn < 0)
            return QStringLiteral("Stopped while connecting: nothing was read");
        const QString where = QStringLiteral("Stopped in ") + packOf(endedIn);
        return lastRead == endedIn ? where : where + QStringLiteral(": ") + coverage(lastRead);
    }
    if (endedIn < 0)
        return QStringLiteral("Ended by an error while connecting: nothing was read");
    return QStringLiteral("Ended by an error in ") + packOf(endedIn) + QStringLiteral(": ") +
           coverage(lastRead);
}

QString TForm1::finishedText() const
{
    int dead = 0;
    int weak = 0;
    const Findings& findings = findings_->findings();
    for (const PackFindings& pack : findings.packs())
        for (const SensorFindings& sensor : pack.sensors) {
            const SensorState state = sensorState(findings, pack, sensor);
            dead += state == SensorState::dead;
            weak += state == SensorState::weak;
        }
    // Counts of none are left out; "weak" alone would not say of what.
    QString text = QStringLiteral("Finished: %1 packs").arg(packCount);
    if (dead == 0 && weak == 0)
        return text + QStringLiteral(", no dead or weak sensor");
    if (dead > 0)
        text += dead == 1 ? QStringLiteral(", 1 dead sensor")
                          : QStringLiteral(", %1 dead sensors").arg(dead);
    if (weak > 0)
        text += QStringLiteral(", %1 weak").arg(weak) +
                (dead > 0 ? QString() : weak == 1 ? QStringLiteral(" sensor")
                                                  : QStringLiteral(" sensors"));
    return text;
}

void TForm1::btnStopClick()
{
    StopRequested = true;
    channel_.stopRequested = true;
    if (!running_)
        return;
    if (++stopPresses_ >= 2)
        endRunNow(false);
    showProgress();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!running_) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    if (++closeRequests_ >= 2)
        endRunNow(true);
    showProgress();
}

void TForm1::endRunNow(bool closing)
{
    // Read on the run thread at the next pack and event point, for a connect
    // that went on regardless.
    channel_.endNowRequested = true;
    if (closing && channel_.packInProgress < 0 && !connectCanBeCut())
        endProgramNow();
    if (std::exchange(endNow_, true))
        return;
    driver_->interrupt();
}

bool TForm1::connectCanBeCut() const
{
    const gamedb::Protocol* protocol = gamedb::findProtocol(runProtocol_);
    return !protocol || !protocol->embedded;
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (focusWidget() == ui->btnStop)
        ui->btnStop->click();
    else if (ui->btnGo->isEnabled())
        ui->btnGo->click();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitStatus();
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
    if (!running_)
        return;
    packShown_ = loopIndex;
    showProgress();
}

void TForm1::showProgress()
{
    if (!running_)
        return;
    const bool connecting = packShown_ < 0;
    QString text;
    if (endNow_)
        text = connecting && !connectCanBeCut()
                   ? QStringLiteral("Ending once the engine has started: nothing will be read…")
                   : QStringLiteral("Ending now…");
    else if (closeRequests_ > 0)
        text = QStringLiteral("Closing when the run has ended… close again to end now");
    else if (StopRequested && !connecting)
        text = QStringLiteral("Stopping after this game… press Stop again to end now");
    else if (StopRequested && connectCanBeCut())
        text = QStringLiteral("Stopping after the first game once connected… press Stop again "
                              "to end now");
    else if (StopRequested)
        text = QStringLiteral("Stopping after the first game once the engine has started… "
                              "press Stop again to read nothing");
    else if (connecting)
        text = QStringLiteral("Connecting…");
    else
        text = QStringLiteral("Pack %1 of %2").arg(packShown_ + 1).arg(packCount);
    ui->ProgressBar1->setValue(packShown_ + 1);
    showStatus(text);
}

void TForm1::showStatus(const QString& text)
{
    statusText_ = text;
    ui->ProgressBar1->setVisible(!text.isEmpty());
    ui->Label4->setVisible(!text.isEmpty());
    fitStatus();
}

void TForm1::fitStatus()
{
    // The text may use the window's width right of its place, on two lines;
    // what does not fit is elided, and the whole text is the tooltip.
    QLabel& label = *ui->Label4;
    const int width = std::max(0, this->width() - label.x() - 8);
    label.resize(width, label.height());
    const QFontMetrics metrics = label.fontMetrics();
    QString shown = statusText_;
    const auto fits = [&] {
        return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, shown)
                   .height() <= label.height();
    };
    // Two lines hold at least as much as one line twice as wide.
    if (!fits())
        shown = metrics.elidedText(statusText_, Qt::ElideRight,
                                   2 * width - 8 * metrics.averageCharWidth());
    while (!fits() && !shown.isEmpty())
        shown = metrics.elidedText(statusText_, Qt::ElideRight,
                                   metrics.horizontalAdvance(shown) - metrics.averageCharWidth());
    label.setText(shown);
    label.setToolTip(shown == statusText_ ? QString() : statusText_);
}

void TForm1::flushLines()
{
    const QString lines = channel_.takeLines();
    ui->Memo1->appendLines(lines);
    findings_->linesShown(lines);
}

}  // namespace quarnel
