#include "MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScopeGuard>

#include "ErrorBox.h"
#include "WindowPlacement.h"
#include "gamedb/ClientLibraries.h"
#include "ui_MainForm.h"

namespace quarnel {

TForm1::TForm1(Settings settings, QWidget* parent)
    : TForm1(std::move(settings), &gamedb::loadClientDriver, parent)
{
}

TForm1::TForm1(Settings settings, gamedb::DriverLoader loader, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TForm1>()),
      driver_(std::move(settings), locale_, std::move(loader))
{
    buildWindow();
    FormCreate();
}

TForm1::~TForm1() = default;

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
    placeOnScreen(*this);

    connect(ui->btnGo, &QPushButton::clicked, this, &TForm1::btnGoClick);
    connect(ui->btnStop, &QPushButton::clicked, this, &TForm1::btnStopClick);
}

void TForm1::FormCreate()
{
    ui->Protocol->setCurrentIndex(0);
}

void TForm1::btnGoClick()
{
    callHandler(this, [this] {
        running_ = true;
        const auto ended = qScopeGuard([this] {
            flushLines();
            running_ = false;
        });
        driver_.btnGoClick(*this);
    });
    if (closeRequested_)
        close();
}

void TForm1::btnStopClick()
{
    StopRequested = true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (running_) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

std::string TForm1::hostText()
{
    return ui->HostName->text().toStdString();
}

std::string TForm1::protocolText()
{
    return ui->Protocol->currentText().toStdString();
}

std::int32_t TForm1::threshold()
{
    return ui->Threshold->typedValue();
}

void TForm1::appendLine(std::string_view line)
{
    pendingLines_ += u'\n';
    pendingLines_ += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    ++pendingLineCount_;
}

void TForm1::processPendingEvents()
{
    // Rows stream at a microsecond or less each, so the clock is read only
    // every few rows. Lines reach the pane less often than events run: each
    // append repaints the pane, which costs a millisecond or more, and a
    // scan can make lines faster than the pane takes them, so a large batch
    // goes out at once.
    constexpr int rowsPerClockRead = 32;
    constexpr qint64 flushInterval = 50;
    constexpr int largeBatch = 1000;
    if (pendingLineCount_ < largeBatch && pumpInterval_ > 0) {
        if (++rowsSinceClockRead_ < rowsPerClockRead)
            return;
        rowsSinceClockRead_ = 0;
        if (sinceLastPump_.elapsed() < pumpInterval_)
            return;
    }
    if (pumpInterval_ == 0 || pendingLineCount_ >= largeBatch ||
        sinceLastFlush_.elapsed() >= flushInterval) {
        flushLines();
        sinceLastFlush_.start();
    }
    QCoreApplication::processEvents();
    sinceLastPump_.start();
}

void TForm1::setBusy(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ui->btnGo->setEnabled(false);
        sinceLastPump_.start();
        sinceLastFlush_.start();
    } else {
        flushLines();
        QApplication::restoreOverrideCursor();
        ui->btnGo->setEnabled(true);
    }
}

void TForm1::flushLines()
{
    ui->Memo1->appendLines(pendingLines_);
    pendingLines_.clear();
    pendingLineCount_ = 0;
}

}  // namespace quarnel
