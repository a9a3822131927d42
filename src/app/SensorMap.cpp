/*
 * Draws the findings as a table of packs by zones and turns a double-click or Enter into
 * packActivated. showFindings() compares each row with its entry in rowSources_ and refills it
 * only if they differ, so the table and rowSources_ must change together. The vertical header item
 * of a row carries the pack id, which activate() reads back to know what was chosen.
 */
#include "SensorMap.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quarnel {

namespace {

// Room around a cell's text.
constexpr int cellPadding = 16;

// The Okabe-Ito colours, told apart with every common colour-vision
// deficiency; the text on them is black, so a dark palette changes nothing.
QColor stateColour(SensorState state)
{
    // There is no default label, so a compiler that checks switches can point out a state added
    // later; noGames leaves for the grey below.
    switch (state) {
    case SensorState::dead: return QColor(0xD5, 0x5E, 0x00);    // vermillion
    case SensorState::weak: return QColor(0xCC, 0x79, 0xA7);    // reddish purple
    case SensorState::silent: return QColor(0xF0, 0xE4, 0x42);  // yellow
    case SensorState::fine: return QColor(0x56, 0xB4, 0xE9);    // sky blue
    case SensorState::noGames: break;
    }
    return QColor(0xBB, 0xBB, 0xBB);  // grey
}

}  // namespace

SensorMap::SensorMap(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Sensor map"));
    table_ = new QTableWidget(this);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sized by hand as cells change: sizing to contents measures every cell
    // at every change.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Key presses go to the focused table, not to this widget, so Enter has to be caught by a
    // filter.
    table_->installEventFilter(this);
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int /*column*/) { activate(row); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(table_);
    resize(520, 640);
}

QString SensorMap::stateMark(SensorState state)
{
    switch (state) {
    case SensorState::dead: return QStringLiteral("\u2716");    // heavy cross
    case SensorState::weak: return QStringLiteral("\u25BC");    // down-pointing triangle
    case SensorState::silent: return QStringLiteral("!");
    case SensorState::fine: return QStringLiteral("\u2713");    // check mark
    case SensorState::noGames: break;
    }
    return QStringLiteral("\u2013");  // en dash
}

void SensorMap::clear()
{
    // Without this, the next showFindings() would take rows with unchanged findings as already
    // drawn and leave them blank.
    rowSources_.clear();
    table_->clear();
    table_->setRowCount(0);
    table_->setColumnCount(0);
}

void SensorMap::showFindings(const Findings& findings, const UserLocale& locale)
{
    const auto& packs = findings.packs();
    const int current = table_->currentRow();
    table_->setRowCount(static_cast<int>(packs.size()));
    // setRowCount() has dropped the items beyond the new end; forgetting their sources makes those
    // rows fill again if they come back.
    if (rowSources_.size() > packs.size())
        rowSources_.resize(packs.size());
    // The first pack's zones head the columns for every row, so the packs must list their sensors
    // in the same order.
    if (!packs.empty() && table_->columnCount() != static_cast<int>(packs[0].sensors.size())) {
        QStringList zones;
        for (const SensorFindings& sensor : packs[0].sensors)
            zones << QString::fromUtf8(sensor.zone.data(), static_cast<qsizetype>(sensor.zone.size()));
        table_->setColumnCount(static_cast<int>(zones.size()));
        table_->setHorizontalHeaderLabels(zones);
        table_->resizeColumnsToContents();
    }
    const QFontMetrics metrics(table_->font());
    for (int row = 0; row < static_cast<int>(packs.size()); ++row) {
        const PackFindings& pack = packs[row];
        // A row changes only with a game walked: during a run, the row of
        // the pack being read. Refilling the others would cost the window
        // far more than the run's rows.
        const RowSource source{pack.pack, pack.games, findings.facts.deadAfter};
        // A row filled at 12 games is skipped while its pack, its games and deadAfter stay the
        // same, and is filled again at 13.
        if (row < static_cast<int>(rowSources_.size()) && rowSources_[row] == source)
            continue;
        // A new header costs the header a look at every label.
        if (row >= static_cast<int>(rowSources_.size()) || rowSources_[row].pack != pack.pack) {
            auto* header = new QTableWidgetItem(QString::fromStdString(pack.label));
            header->setData(Qt::UserRole, pack.pack);
            table_->setVerticalHeaderItem(row, header);
        }
        // Grows by one entry at most, since the earlier rows already have theirs: at row 3 with
        // three entries the size becomes 4.
        rowSources_.resize(std::max(rowSources_.size(), static_cast<std::size_t>(row) + 1));
        rowSources_[row] = source;
        for (int column = 0; column < static_cast<int>(pack.sensors.size()); ++column) {
            const SensorFindings& sensor = pack.sensors[column];
            const SensorState state = sensorState(findings, pack, sensor);
            // A fine sensor with 2 silent games reads as a check mark, a blank and 2.
            auto* cell = new QTableWidgetItem(stateMark(state) + QLatin1Char(' ') +
                                              QString::number(sensor.silentGames));
            cell->setTextAlignment(Qt::AlignCenter);
            cell->setBackground(stateColour(state));
            cell->setForeground(Qt::black);
            cell->setData(Qt::UserRole, static_cast<int>(state));
            cell->setToolTip(
                QString::fromStdString(describeSensor(findings, pack, sensor, locale)));
            // Columns widen here but do not shrink: a text 30 pixels wide asks for 46, which
            // widens a column of 40 and leaves one of 60 alone.
            const int width = metrics.horizontalAdvance(cell->text()) + cellPadding;
            if (table_->columnWidth(column) < width)
                table_->setColumnWidth(column, width);
            // The table takes ownership of the item and deletes the one it replaces.
            table_->setItem(row, column, cell);
        }
    }
    // The row was noted before the row count changed, and is selected again only if it still
    // exists. currentColumn() can be -1, hence the floor at 0.
    if (current >= 0 && current < table_->rowCount())
        table_->setCurrentCell(current, std::max(table_->currentColumn(), 0));
}

bool SensorMap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With no current cell, currentRow() is -1 and the key goes on to the table.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && table_->currentRow() >= 0) {
            activate(table_->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SensorMap::activate(int row)
{
    // A row without a header item has no pack id to report, so nothing is emitted.
    if (const QTableWidgetItem* header = table_->verticalHeaderItem(row))
        emit packActivated(header->data(Qt::UserRole).toInt());
}

}  // namespace quarnel
