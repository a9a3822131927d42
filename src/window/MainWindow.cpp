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
    stopRequested_ = false;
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
    ui_->saveButton->setEnabled(false);  // until the run has a report to save

    DatabaseThread::instance().post([this, host = hostText(), protocol = runProtocol_] {
        std::exception_ptr failure;
        try {
            WindowRunView windowView(channel_, host, protocol);
            try {
                driver_->run(findings_->view(windowView), findings_->options());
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
}

void MainWindow::finishRun()
{
    flushLines();
    setBusy(false);
    const std::exception_ptr failure = channel_.failure();
    findings_->runEnded(failure, endNow_, channel_.packInProgress >= 0);
    ui_->saveButton->setEnabled(true);
    int packsRead = 0;
    const QString status = endStatus(failure != nullptr, packsRead);
    ui_->progressBar->setValue(packsRead);
    showStatus(status);
    running_ = false;
    // An end the operator asked for is no error of the run's.
    if (failure && !endNow_)
        callHandler(this, [&failure] { std::rethrow_exception(failure); });
    if (std::exchange(closeRequests_, 0) > 0)
        close();
    emit runFinished();
}

QString MainWindow::endStatus(bool failed, int& packsRead) const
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

QString MainWindow::finishedText() const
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

void MainWindow::requestStop()
{
    stopRequested_ = true;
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
    return !protocol || !protocol->embedded;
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
    else if (stopRequested_ && !connecting)
        text = tr("Stopping after this game… press Stop again to end now");
    else if (stopRequested_ && connectCanBeCut())
        text = tr("Stopping after the first game once connected… press Stop again to end now");
    else if (stopRequested_)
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
