/*
 * Puts the sensor table, its headline, its legend and the chart of the current cell into one
 * window and keeps them in step. Findings go into the model, the table shows them through the
 * sorting proxy, and the headline, legend and chart are then refreshed by hand, since they do not
 * follow the model's signals. Rows and cells taken from the table are therefore proxy indexes:
 * they pass through mapToSource before the model is asked by row. Column 0 is the pack label, so
 * column c stands for sensors[c - 1]. The worst-first order and the order by a clicked header
 * exclude each other, and the header's sort mark, the button and the menu action change with them.
 */
#include "SensorMap.h"

#include <QAction>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <utility>

#include "SensorChart.h"
#include "scan/FamilyLayout.h"
#include "scan/RunState.h"

namespace quarnel {

namespace {

// Room around a cell's text.
constexpr int cellPadding = 16;
// Legend entries side by side.
constexpr int legendColumns = 2;

// A selected cell keeps its state's colour, which is what it tells, and
// shows the selection by a frame: dark outside, light inside, so that it
// shows on every colour.
class SelectionFrame final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the base class draw the cell as if it were neither selected nor focused, then draws the
    // frame over it. With the selected state left in, the style would paint its highlight over the
    // state's colour.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        const bool selected = option.state & QStyle::State_Selected;
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(painter, plain, index);
        if (!selected)
            return;
        // The view paints its cells with one painter, so the pens set here must not reach the next
        // cell.
        painter->save();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::black, 2));
        // A pen of width 2 is centred on its line: inset by 1, it covers the outer 2 pixels of the
        // cell and stays inside it. The white line, 1 wide and inset by 2.5, covers pixels 2 to 3,
        // right against the dark one.
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter->setPen(QPen(Qt::white, 1));
        painter->drawRect(QRectF(option.rect).adjusted(2.5, 2.5, -2.5, -2.5));
        painter->restore();
    }
};

// The width of a header section showing `text` whole, with room for the
// sort mark whether it shows or not: a sort does not widen the map.
int headerWidth(const QHeaderView& header, const QString& text)
{
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.orientation = Qt::Horizontal;
    option.text = text;
    // A header may draw the sections of selected cells in bold, so the text is measured in bold
    // and a selection cuts no label short.
    QFont bold = header.font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    // Set for every section, sorted or not: this is what reserves the room for the sort mark.
    option.sortIndicator = QStyleOptionHeader::SortDown;
    return header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header)
        .width();
}

}  // namespace

// Builds the widgets, connects them and ends in the empty state. The order of the members counts:
// order_ is built from *model_, so model_ must be declared before it. In the body, the table gets
// its model before anything is connected to its selection model or to the model's resets.
SensorMap::SensorMap(const UserLocale& locale, QWidget* parent)
    : QWidget(parent, Qt::Window),
      model_(new SensorMapModel(locale, this)),
      order_(new SensorMapOrder(*model_, this)),
      headline_(new QLabel(this)),
      worstFirstButton_(new QPushButton(tr("&Worst first"), this)),
      legend_(new QWidget(this)),
      table_(new QTableView(this)),
      chart_(new SensorChart(this)),
      copyAction_(new QAction(tr("&Copy the findings"), this)),
      worstFirstAction_(new QAction(tr("&Worst first"), this))
{
    setWindowTitle(tr("Sensor map"));
    headline_->setObjectName(QStringLiteral("headline"));
    headline_->setWordWrap(true);
    headline_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = headline_->font();
    bold.setBold(true);
    headline_->setFont(bold);
    worstFirstButton_->setObjectName(QStringLiteral("worstFirstButton"));
    worstFirstButton_->setToolTip(tr("The rows by their worst sensor again, as the map opened"));
    connect(worstFirstButton_, &QPushButton::clicked, this, &SensorMap::sortWorstFirst);
    legend_->setObjectName(QStringLiteral("legend"));
    legend_->setAccessibleName(tr("Legend"));

    table_->setObjectName(QStringLiteral("sensors"));
    table_->setAccessibleName(tr("Sensors by pack"));
    // Gives the table a new selection model too, so the connection to currentChanged further down
    // has to come after this line.
    table_->setModel(order_);
    table_->setItemDelegate(new SelectionFrame(table_));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Fixed rows: sizing rows to contents measures every cell at every change.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    QHeaderView* header = table_->horizontalHeader();
    // Every section stretches by default; fitPackColumn() takes the pack column out of this once
    // there are columns.
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionsClickable(true);
    // Room for the widest number a cell shows: a day.
    header->setMinimumSectionSize(
        table_->fontMetrics().horizontalAdvance(QStringLiteral("\u25BC 2026-12-31")) + cellPadding);
    connect(header, &QHeaderView::sectionClicked, this, &SensorMap::sortByHeader);
    // The pack column is as wide as its longest label; the rest share what
    // is left.
    connect(model_, &QAbstractItemModel::modelReset, this, &SensorMap::fitPackColumn);
    // Qt calls slots in the order they were connected. The proxy and the table were attached to
    // the model earlier, so the header already has its new sections when fitPackColumn() resizes
    // one.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &SensorMap::fitPackColumn);
    // Enter and the copy keys are caught in eventFilter() before the table handles them.
    table_->installEventFilter(this);
    // The proxy passes PackRole through to the model, which answers it for every column, so a
    // double-click on the label works as one on a sensor does.
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        emit packActivated(index.data(SensorMapModel::PackRole).toInt());
    });
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &SensorMap::showChart);

    copyAction_->setObjectName(QStringLiteral("copyFindings"));
    copyAction_->setShortcut(QKeySequence::Copy);
    // The shortcut belongs to the table alone: with the focus in the headline, whose text can be
    // selected, Ctrl+C still copies that text.
    copyAction_->setShortcutContext(Qt::WidgetShortcut);
    connect(copyAction_, &QAction::triggered, this, &SensorMap::copySelected);
    worstFirstAction_->setObjectName(QStringLiteral("worstFirst"));
    connect(worstFirstAction_, &QAction::triggered, this, &SensorMap::sortWorstFirst);
    table_->addActions({copyAction_, worstFirstAction_});
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);

    // A shortcut acts in the whole window by default, so these keys close the map wherever in it
    // the focus is.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(headline_, 1);
    top->addWidget(worstFirstButton_, 0, Qt::AlignTop);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("tableAndChart"));
    // Neither the table nor the chart can be dragged down to nothing. Extra height is shared
    // between them 3 to 2.
    split->setChildrenCollapsible(false);
    split->addWidget(table_);
    split->addWidget(chart_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addWidget(legend_);
    layout->addWidget(split, 1);
    // Comes last, as it touches the table's header, the legend, the chart and both worst-first
    // controls.
    clear();
}

// The model goes first, because the headline and the chart are read from it. The order is reset as
// well, so a header clicked earlier does not carry over to the next findings.
void SensorMap::clear(const RunDescription& run)
{
    model_->clear();
    sortWorstFirst();
    showHeadline();
    showLegend(run.deadAfter, run.weakBelow);
    showChart();
}

void SensorMap::runStarting(const Findings& findings)
{
    // Emptying the model first forces showFindings() into its full reset. Without it, findings
    // with as many packs and zones as the last ones would be taken for the same run growing, and
    // the table would keep its current cell and selection.
    model_->clear();
    model_->showFindings(findings, {});
    sortWorstFirst();
    showHeadline();
    showLegend(findings.run.deadAfter, findings.run.weakBelow);
    showChart();
}

// Leaves the sort order alone, so a header clicked during a run holds while the findings grow.
void SensorMap::showFindings(const Findings& findings, RunProgress progress)
{
    model_->showFindings(findings, progress);
    showHeadline();
    showLegend(findings.run.deadAfter, findings.run.weakBelow);
    // The current cell may stay the same while its weeks grow; currentChanged is silent then, so
    // the chart is redrawn here.
    showChart();
}

void SensorMap::showHeadline()
{
    headline_->setText(model_->headline());
    headline_->setAccessibleName(headline_->text());
}

// Rebuilds the legend, but only when one of its two numbers changed: showFindings() comes here at
// every update of a run, mostly with the same numbers.
void SensorMap::showLegend(std::int32_t deadAfter, std::int32_t weakBelow)
{
    if (deadAfter == legendDeadAfter_ && weakBelow == legendWeakBelow_)
        return;
    legendDeadAfter_ = deadAfter;
    legendWeakBelow_ = weakBelow;
    // A widget takes a new layout only once the old one is gone. Deleting a layout leaves the
    // widgets it arranged alive, so the old labels are deleted separately; otherwise they would
    // stay behind the new ones.
    delete legend_->layout();
    qDeleteAll(legend_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly));
    // A mark and its meaning side by side in a grid, so that a narrow map
    // wraps a meaning within its own cell, never away from its mark.
    auto* grid = new QGridLayout(legend_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    QStringList words;
    const std::vector<LegendEntry> entries = SensorMapModel::legend(deadAfter, weakBelow);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& entry = entries[i];
        const int state = static_cast<int>(entry.state);
        auto* mark = new QLabel(entry.mark, legend_);
        mark->setObjectName(QStringLiteral("legendMark%1").arg(state));
        mark->setAlignment(Qt::AlignCenter);
        mark->setStyleSheet(QStringLiteral("background-color:%1; color:black; padding:0px 4px;")
                                .arg(entry.colour.name()));
        mark->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* meaning = new QLabel(entry.meaning, legend_);
        meaning->setObjectName(QStringLiteral("legendMeaning%1").arg(state));
        meaning->setWordWrap(true);
        // Each entry takes two grid columns, one for the mark and one for the meaning. With
        // legendColumns at 2, entry 3 lands in row 3 / 2 = 1, its mark in column 2 * (3 % 2) = 2
        // and its meaning in column 3.
        const int row = static_cast<int>(i) / legendColumns;
        const int column = 2 * (static_cast<int>(i) % legendColumns);
        grid->addWidget(mark, row, column, Qt::AlignTop);
        grid->addWidget(meaning, row, column + 1);
        words << entry.mark + QLatin1Char(' ') + entry.meaning;
    }
    // Only the meanings' columns, 1 and 3, take up spare width; the marks keep their size.
    for (int column = 0; column < legendColumns; ++column)
        grid->setColumnStretch(2 * column + 1, 1);
    auto* number = new QLabel(SensorMapModel::numberMeaning(), legend_);
    number->setObjectName(QStringLiteral("legendNumber"));
    number->setWordWrap(true);
    // rowCount() is the first free row: five entries fill rows 0 to 2, so this line goes into row
    // 3, across all 4 columns.
    grid->addWidget(number, grid->rowCount(), 0, 1, 2 * legendColumns);
    words << number->text();
    legend_->setAccessibleDescription(words.join(QStringLiteral("; ")));
}

// Draws the weeks of the current cell, or clears the chart when there is no cell, no findings, or
// the cell is a pack label, which has no sensor of its own.
void SensorMap::showChart()
{
    const QModelIndex current = table_->currentIndex();
    const Findings* findings = model_->findings();
    if (!current.isValid() || current.column() == 0 || !findings) {
        chart_->clear();
        return;
    }
    const QModelIndex cell = order_->mapToSource(current);
    const PackFindings& pack = model_->packAt(cell.row());
    // The cell in column 3 is sensors[2], as column 0 holds the label.
    chart_->showSensor(*findings, pack, pack.sensors[cell.column() - 1]);
}

void SensorMap::fitPackColumn()
{
    // Without packs the model has no columns, so there is no section 0 to resize.
    if (model_->columnCount() == 0)
        return;
    QHeaderView* header = table_->horizontalHeader();
    int width = headerWidth(*header, model_->headerData(0, Qt::Horizontal).toString());
    const QFontMetrics metrics(table_->font());
    for (int row = 0; row < model_->rowCount(); ++row)
        width = std::max(width, metrics.horizontalAdvance(model_->index(row, 0).data().toString()) +
                                    cellPadding);
    // Fixed takes this section out of the stretching, so the width set next holds and the zones
    // share the rest.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, width);
}

void SensorMap::sortWorstFirst()
{
    QHeaderView* header = table_->horizontalHeader();
    header->setSortIndicatorShown(false);
    // Section -1 means that no column carries the sort mark, so the next click on a header starts
    // afresh.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    order_->sortWorstFirst();
    // Nothing is left to go back to until sortByHeader() enables both again.
    worstFirstButton_->setEnabled(false);
    worstFirstAction_->setEnabled(false);
}

void SensorMap::sortByHeader(int column)
{
    // The header has flipped its indicator already; a first click sorts
    // worst first, or in the run's order for the pack column.
    QHeaderView* header = table_->horizontalHeader();
    Qt::SortOrder order = header->sortIndicatorOrder();
    // The test of worstFirst() is needed besides that of the column: the worst-first order itself
    // sorts by column 0, so a first click on the pack column would otherwise look like a second
    // one. For a zone, click one gives ascending, worst on top; click two keeps the flipped,
    // descending order.
    if (order_->worstFirst() || order_->sortColumn() != column) {
        order = Qt::AscendingOrder;
        header->setSortIndicator(column, order);
    }
    header->setSortIndicatorShown(true);
    order_->sortByColumn(column, order);
    worstFirstButton_->setEnabled(true);
    worstFirstAction_->setEnabled(true);
}

QString SensorMap::selectedFindings() const
{
    // By the rows and columns shown; a pack label counts as all its cells.
    std::set<std::pair<int, int>> cells;
    // The set keeps the cells in the order shown, by row and then column, and each one once: with
    // five zones, a selected label together with two cells of its row gives five lines, not seven.
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes()) {
        if (index.column() > 0) {
            cells.insert({index.row(), index.column()});
            continue;
        }
        for (int column = 1; column < order_->columnCount(); ++column)
            cells.insert({index.row(), column});
    }
    QStringList lines;
    // Only the row is mapped back, since the proxy reorders rows and leaves columns where they
    // are.
    for (const auto& [row, column] : cells)
        lines << model_->digestLine(order_->mapToSource(order_->index(row, column)).row(), column);
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void SensorMap::copySelected() const
{
    const QString lines = selectedFindings();
    // An empty selection leaves the clipboard as it was.
    if (!lines.isEmpty())
        QGuiApplication::clipboard()->setText(lines);
}

QSize SensorMap::sizeHint() const
{
    return sizeForRows(model_->rowCount() > 0 ? model_->rowCount() : packCount);
}

// Adds up the window's parts. The width comes first, because the headline and the legend wrap and
// their heights depend on it.
QSize SensorMap::sizeForRows(int rows) const
{
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int frame = 2 * table_->frameWidth();
    const QHeaderView& header = *table_->horizontalHeader();
    // Before a run the columns are unknown: room for a pack and five zones
    // of either kind of arena.
    const QFontMetrics metrics(table_->font());
    int labels = metrics.horizontalAdvance(QStringLiteral("Yellow 15")) + cellPadding;
    for (int row = 0; row < model_->rowCount(); ++row)
        labels = std::max(labels, metrics.horizontalAdvance(
                                      model_->index(row, 0).data().toString()) + cellPadding);
    labels = std::max(labels, headerWidth(header, tr("Pack")));
    QStringList zones;
    for (int column = 1; column < model_->columnCount(); ++column)
        zones << model_->headerData(column, Qt::Horizontal).toString();
    if (zones.isEmpty()) {
        for (const FamilyLayout* family : {&eventLogLayout, &hitTableLayout})
            for (const TestedZone& zone : family->testedZones)
                zones << QString::fromUtf8(zone.name.data(), static_cast<qsizetype>(zone.name.size()));
    }
    // The zones share the width equally: room for the widest header whole.
    int zone = header.minimumSectionSize();
    for (const QString& name : std::as_const(zones))
        zone = std::max(zone, headerWidth(header, name));
    // At least five zones are counted; with no columns yet, columnCount() - 1 is -1 and the 5
    // applies.
    const int columns = labels + zone * std::max(model_->columnCount() - 1, 5);
    const int width = margins.left() + margins.right() + frame + columns +
                      table_->verticalScrollBar()->sizeHint().width();
    const int inner = width - margins.left() - margins.right();
    // The headline shares its line with the button, so it wraps at the inner width less the button
    // and the spacing; the taller of the two sets the height.
    const int top = std::max(headline_->heightForWidth(inner - spacing -
                                                       worstFirstButton_->sizeHint().width()),
                             worstFirstButton_->sizeHint().height());
    const int tableHeight = frame + header.sizeHint().height() +
                            rows * table_->verticalHeader()->defaultSectionSize();
    const int chart = chart_->minimumSizeHint().height();
    // Spacing counts twice, for the gaps between the three items of the layout: top line, legend
    // and splitter. The splitter became the chart's parent when the chart was added to it, so the
    // cast holds only while the chart sits directly in it.
    const int height = margins.top() + margins.bottom() + top + spacing +
                       legend_->heightForWidth(inner) + spacing + tableHeight +
                       static_cast<const QSplitter*>(chart_->parentWidget())->handleWidth() + chart;
    return {width, height};
}

// Returning true keeps the key from the table; whatever is not handled here goes on to it.
bool SensorMap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = table_->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            emit packActivated(current.data(SensorMapModel::PackRole).toInt());
            return true;
        }
        // The view would copy the current cell's text alone.
        if (key->matches(QKeySequence::Copy)) {
            copySelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quarnel
