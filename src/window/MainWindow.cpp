#include "MainWindow.h"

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
    // Its connection may hold what a client library gave out.
    DatabaseThread::instance().call([this] { driver_.reset(); });
}

void MainWindow::buildWindow()
{
    ui_->setupUi(this);
    setBackgroundRole(QPalette::Button);
    // Designer cannot say "fixed pitch"; fontconfig then picks a monospaced
    // fallback when Courier itself is missing.
    QFont memoFont = ui_->outputPane->font();
    memoFont.setFixedPitch(true);
    memoFont.setStyleHint(QFont::TypeWriter);
    ui_->outputPane->setFont(memoFont);
    // Labels size themselves to their text, as labels do by default where the
    // layout was made: a stand-in for Tahoma is a little wider, and its text
    // must not be cut.
    for (QLabel* label : {ui_->hostLabel, ui_->thresholdLabel, ui_->thresholdUnitLabel, ui_->protocolLabel})
        label->resize(label->size().expandedTo(label->sizeHint()));
    // The same for the buttons of the map and Save, which their layout keeps
    // apart; the smallest window still shows them whole, with the margin
    // that the pane keeps to the window's edge.
    QWidget& buttons = *ui_->findingsButtons;
    buttons.resize(buttons.size().expandedTo(buttons.sizeHint()));
    ui_->topPanel->setMinimumWidth(std::max(ui_->topPanel->minimumWidth(),
                                           buttons.geometry().right() + 1 +
                                               ui_->outputMargins->contentsMargins().right()));
    ui_->progressBar->setRange(0, packCount);
    ui_->progressBar->hide();
    ui_->statusLabel->hide();
    findings_->attach(*this, *ui_->topPanel, *ui_->outputPane);
    placeOnScreen(*this);

    connect(ui_->goButton, &QPushButton::clicked, this, &MainWindow::startRun);
    connect(ui_->stopButton, &QPushButton::clicked, this, &MainWindow::requestStop);
    connect(ui_->sensorMapButton, &QPushButton::clicked, findings_.get(), &WindowFindings::showMap);
    connect(ui_->saveButton, &QPushButton::clicked, findings_.get(), &WindowFindings::saveClicked);
    // Every change of the field's text, also one that is not yet a valid
    // value (the spin box itself signals only those), is what a run reads.
    channel_.threshold = threshold();
    connect(ui_->thresholdField->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this] { channel_.threshold = threshold(); });
    connect(&channel_, &RunChannel::linesReady, this, &MainWindow::flushLines);
    connect(&channel_, &RunChannel::packStarted, this, &MainWindow::showPackStarted);
    connect(&channel_, &RunChannel::runEnded, this, [this] { runEnded_ = true; });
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
    callHandler(this, [this] {
        if (const std::exception_ptr failure = runAndWait())
            std::rethrow_exception(failure);
    });
    if (std::exchange(closeRequests_, 0) > 0)
        close();
}

std::exception_ptr MainWindow::runAndWait()
{
    // What a run does first, with no event in between: the busy state, the
    // stop request cleared, the host and protocol read.
    running_ = true;
    runEnded_ = false;
    setBusy(true);
    stopRequested_ = false;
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
    // The run's messages come as events, its end among them.
    QEventLoop waiting;
    while (!runEnded_)
        waiting.processEvents(QEventLoop::WaitForMoreEvents);

    flushLines();
    setBusy(false);
    const RunOutcome outcome = channel_.outcome();
    findings_->runEnded(outcome, endNow_);
    ui_->saveButton->setEnabled(true);
    ui_->progressBar->setValue(outcome.packsRead());
    showStatus(runEndStatus(outcome, endNow_, countSensorStates(findings_->findings())));
    running_ = false;
    // An end the operator asked for is no error of the run's.
    return endNow_ ? nullptr : outcome.error;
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

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitStatus();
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
                   ? QStringLiteral("Ending once the engine has started: nothing will be read…")
                   : QStringLiteral("Ending now…");
    else if (closeRequests_ > 0)
        text = QStringLiteral("Closing when the run has ended… close again to end now");
    else if (stopRequested_ && !connecting)
        text = QStringLiteral("Stopping after this game… press Stop again to end now");
    else if (stopRequested_ && connectCanBeCut())
        text = QStringLiteral("Stopping after the first game once connected… press Stop again "
                              "to end now");
    else if (stopRequested_)
        text = QStringLiteral("Stopping after the first game once the engine has started… "
                              "press Stop again to read nothing");
    else if (connecting)
        text = QStringLiteral("Connecting…");
    else
        text = QStringLiteral("Pack %1 of %2").arg(packShown_ + 1).arg(packCount);
    ui_->progressBar->setValue(packShown_ + 1);
    showStatus(text);
}

void MainWindow::showStatus(const QString& text)
{
    statusText_ = text;
    ui_->progressBar->setVisible(!text.isEmpty());
    ui_->statusLabel->setVisible(!text.isEmpty());
    fitStatus();
}

void MainWindow::fitStatus()
{
    // The text may use the window's width right of its place, on two lines;
    // what does not fit is elided, and the whole text is the tooltip.
    QLabel& label = *ui_->statusLabel;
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

void MainWindow::flushLines()
{
    const QString lines = channel_.takeLines();
    ui_->outputPane->appendLines(lines);
    findings_->linesShown(lines);
}

}  // namespace quarnel
