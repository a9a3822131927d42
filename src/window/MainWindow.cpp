#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <utility>

#include "DatabaseThread.h"
#include "ErrorBox.h"
#include "RunEndStatus.h"
#include "WindowFindings.h"
#include "WindowPlacement.h"
#include "WindowRunView.h"
#include "gamedb/ClientLibraries.h"
#include "gamedb/Protocols.h"
#include "gamedb/QuickExit.h"
#include "report/SensorStates.h"
#include "scan/RunState.h"
#include "ui_MainWindow.h"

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

}  // namespace

MainWindow::MainWindow(Settings settings, QWidget* parent)
    : MainWindow(std::move(settings), &gamedb::loadClientDriver, parent)
{
}

MainWindow::MainWindow(Settings settings, gamedb::DriverLoader loader, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::MainWindow>()),
      findings_(std::make_unique<WindowFindings>(settings.deadAfter, settings.weakBelow, locale_)),
      driver_(std::make_unique<RunDriver>(std::move(settings), locale_, std::move(loader)))
{
    buildWindow();
    fillProtocols();
}

MainWindow::~MainWindow()
{
    // Destroyed during a run, when the program quits without a close: the
    // run ends now, and its lines are taken while it ends, since it may wait
    // for the pane to take them.
    if (running_) {
        channel_.endNowRequested = true;
        driver_->interrupt();
    }
    // Its connection may hold what a client library gave out.
    const std::future<void> released =
        DatabaseThread::instance().submit([this] { driver_.reset(); });
    while (released.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        channel_.takeLines();
}

void MainWindow::buildWindow()
{
    ui_->setupUi(this);
    setBackgroundRole(QPalette::Button);
    // Designer cannot say "fixed pitch"; fontconfig then picks a monospaced
    // fallback when Courier itself is missing.
    QFont paneFont = ui_->outputPane->font();
    paneFont.setFixedPitch(true);
    paneFont.setStyleHint(QFont::TypeWriter);
    ui_->outputPane->setFont(paneFont);
    ui_->progressBar->setRange(0, packCount);
    ui_->progressBar->hide();
    ui_->statusLabel->hide();
    findings_->attach(*this, *ui_->topPanel, *ui_->outputPane);
    placeOnScreen(*this);

    connect(ui_->goButton, &QPushButton::clicked, this, &MainWindow::startRun);
    connect(ui_->stopButton, &QPushButton::clicked, this, &MainWindow::requestStop);
    // One press, one Stop: a held key must not end the run now.
    stopKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopKey_->setAutoRepeat(false);
    stopKey_->setEnabled(false);
    connect(stopKey_, &QShortcut::activated, ui_->stopButton, &QPushButton::click);
    connect(ui_->sensorMapButton, &QPushButton::clicked, findings_.get(), &WindowFindings::showMap);
    connect(ui_->saveButton, &QPushButton::clicked, findings_.get(), &WindowFindings::saveClicked);
    // Every change of the field's text, also one that is not yet a valid
    // value (the spin box itself signals only those), is what a run reads.
    channel_.threshold = threshold();
    connect(ui_->thresholdField->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this] { channel_.threshold = threshold(); });
    connect(&channel_, &RunChannel::linesReady, this, &MainWindow::flushLines);
    connect(&channel_, &RunChannel::packStarted, this, &MainWindow::showPackStarted);
    connect(&channel_, &RunChannel::runEnded, this, &MainWindow::finishRun);
}

void MainWindow::fillProtocols()
{
    ui_->protocolBox->clear();
    for (const gamedb::Protocol& protocol : gamedb::protocols)
        ui_->protocolBox->addItem(QString::fromUtf8(protocol.name.data(),
                                                static_cast<qsizetype>(protocol.name.size())));
    ui_->protocolBox->setCurrentIndex(0);
}

void MainWindow::startRun()
{
    if (running_)  // Go is disabled during a run
        return;
    // What a run does first, with no event in between: the busy state, the
    // stop request cleared, the host and protocol read.
    running_ = true;
    setBusy(true);
    stopPresses_ = 0;
    endNow_ = false;
    channel_.stopRequested = false;
    channel_.endNowRequested = false;
    channel_.threshold = threshold();
    channel_.packInProgress = -1;
    runProtocol_ = protocolText();
    packShown_ = -1;
    showProgress();
    findings_->runStarting(hostText(), runProtocol_, channel_.threshold);
    ui_->saveButton->setEnabled(false);  // until the run has a report to save

    DatabaseThread::instance().post([this, host = hostText(), protocol = runProtocol_] {
        RunOutcome outcome;
        try {
            WindowRunView windowView(channel_, host, protocol);
            outcome = driver_->run(findings_->view(windowView), findings_->options());
            windowView.handOver();
        } catch (...) {
            if (!outcome.error)
                outcome.error = std::current_exception();
        }
        channel_.finish(std::move(outcome));
    });
}

void MainWindow::finishRun()
{
    flushLines();
    setBusy(false);
    const RunOutcome outcome = channel_.outcome();
    findings_->runEnded(outcome, endNow_);
    ui_->saveButton->setEnabled(true);
    ui_->progressBar->setValue(outcome.packsRead());
    showStatus(runEndStatus(outcome, endNow_, countSensorStates(findings_->findings())));
    running_ = false;
    // An end the operator asked for is no error of the run's.
    if (outcome.error && !endNow_)
        callHandler(this, [&outcome] { std::rethrow_exception(outcome.error); });
    if (std::exchange(closeRequests_, 0) > 0)
        close();
    emit runFinished();
}

void MainWindow::requestStop()
{
    channel_.stopRequested = true;
    if (!running_)
        return;
    if (++stopPresses_ >= 2)
        endRunNow(false);
    showProgress();
}

void MainWindow::closeEvent(QCloseEvent* event)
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

void MainWindow::endRunNow(bool closing)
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

bool MainWindow::connectCanBeCut() const
{
    const gamedb::Protocol* protocol = gamedb::findProtocol(runProtocol_);
    return !protocol || !protocol->embedded();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (focusWidget() == ui_->stopButton)
        ui_->stopButton->click();
    else if (ui_->goButton->isEnabled())
        ui_->goButton->click();
}

std::string MainWindow::hostText() const
{
    return ui_->hostField->text().toStdString();
}

std::string MainWindow::protocolText() const
{
    return ui_->protocolBox->currentText().toStdString();
}

std::int32_t MainWindow::threshold() const
{
    return ui_->thresholdField->typedValue();
}

void MainWindow::setBusy(bool busy)
{
    stopKey_->setEnabled(busy);
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ui_->goButton->setEnabled(false);
    } else {
        QApplication::restoreOverrideCursor();
        ui_->goButton->setEnabled(true);
    }
}

void MainWindow::showPackStarted(int loopIndex)
{
    if (!running_)
        return;
    packShown_ = loopIndex;
    showProgress();
}

void MainWindow::showProgress()
{
    if (!running_)
        return;
    const bool connecting = packShown_ < 0;
    QString text;
    if (endNow_)
        text = connecting && !connectCanBeCut()
                   ? tr("Ending once the engine has started: nothing will be read…")
                   : tr("Ending now…");
    else if (closeRequests_ > 0)
        text = tr("Closing when the run has ended… close again to end now");
    else if (stopRequested() && !connecting)
        text = tr("Stopping after this game… press Stop again to end now");
    else if (stopRequested() && connectCanBeCut())
        text = tr("Stopping after the first game once connected… press Stop again to end now");
    else if (stopRequested())
        text = tr("Stopping after the first game once the engine has started… press Stop "
                  "again to read nothing");
    else if (connecting)
        text = tr("Connecting…");
    else
        text = tr("Pack %1 of %2").arg(packShown_ + 1).arg(packCount);
    ui_->progressBar->setValue(packShown_ + 1);
    showStatus(text);
}

void MainWindow::showStatus(const QString& text)
{
    ui_->progressBar->setVisible(!text.isEmpty());
    ui_->statusLabel->setVisible(!text.isEmpty());
    ui_->statusLabel->setStatus(text);
}

void MainWindow::flushLines()
{
    const QString lines = channel_.takeLines();
    ui_->outputPane->appendLines(lines);
    findings_->linesShown(lines);
}

}  // namespace quarnel
