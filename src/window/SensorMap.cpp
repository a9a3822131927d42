#include "SensorMap.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "scan/RunState.h"

namespace quarnel {

namespace {

// Room around a cell's text.
constexpr int cellPadding = 16;

// A selected cell keeps its state's colour, which is what it tells, and
// shows the selection by a frame: dark outside, light inside, so that it
// shows on every colour.
class SelectionFrame final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        const bool selected = option.state & QStyle::State_Selected;
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(painter, plain, index);
        if (!selected)
            return;
        painter->save();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::black, 2));
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter->setPen(QPen(Qt::white, 1));
        painter->drawRect(QRectF(option.rect).adjusted(2.5, 2.5, -2.5, -2.5));
        painter->restore();
    }
};

QString legendText()
{
    QStringList entries;
    for (const LegendEntry& entry : SensorMapModel::legend())
        entries << QStringLiteral("<span style=\"background-color:%1; color:black\">"
                                  "&nbsp;%2&nbsp;</span>&nbsp;%3")
                       .arg(entry.colour.name(), entry.mark,
                            entry.meaning.toHtmlEscaped().replace(QLatin1Char(' '),
                                                                  QStringLiteral("&nbsp;")));
    entries << SensorMap::tr("The&nbsp;number:&nbsp;games&nbsp;silent&nbsp;since&nbsp;the&nbsp;"
                             "last&nbsp;hit.");
    return entries.join(QStringLiteral(" &nbsp; "));
}

QString legendWords()
{
    QStringList entries;
    for (const LegendEntry& entry : SensorMapModel::legend())
        entries << entry.mark + QLatin1Char(' ') + entry.meaning;
    entries << SensorMap::tr("The number: games silent since the last hit.");
    return entries.join(QStringLiteral("; "));
}

}  // namespace

SensorMap::SensorMap(const UserLocale& locale, QWidget* parent)
    : QWidget(parent, Qt::Window),
      model_(new SensorMapModel(locale, this)),
      order_(new SensorMapOrder(*model_, this)),
      headline_(new QLabel(this)),
      legend_(new QLabel(legendText(), this)),
      table_(new QTableView(this))
{
    setWindowTitle(tr("Sensor map"));
    headline_->setObjectName(QStringLiteral("headline"));
    headline_->setWordWrap(true);
    headline_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = headline_->font();
    bold.setBold(true);
    headline_->setFont(bold);
    legend_->setObjectName(QStringLiteral("legend"));
    legend_->setWordWrap(true);
    legend_->setTextFormat(Qt::RichText);
    legend_->setAccessibleName(tr("Legend"));
    legend_->setAccessibleDescription(legendWords());

    table_->setObjectName(QStringLiteral("sensors"));
    table_->setAccessibleName(tr("Sensors by pack"));
    table_->setModel(order_);
    table_->setItemDelegate(new SelectionFrame(table_));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Fixed rows: sizing rows to contents measures every cell at every change.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionsClickable(true);
    header->setMinimumSectionSize(
        table_->fontMetrics().horizontalAdvance(QStringLiteral("\u2716 999")) + cellPadding);
    connect(header, &QHeaderView::sectionClicked, this, &SensorMap::sortByHeader);
    // The pack column follows its labels; the rest share what is left.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (model_->columnCount() > 0)
            table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    });
    table_->installEventFilter(this);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        emit packActivated(index.data(SensorMapModel::PackRole).toInt());
    });

    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(headline_);
    layout->addWidget(legend_);
    layout->addWidget(table_, 1);
    sortWorstFirst();
    showHeadline();
}

void SensorMap::clear()
{
    model_->clear();
    sortWorstFirst();
    showHeadline();
}

void SensorMap::runStarting(const Findings& findings)
{
    model_->clear();
    model_->showFindings(findings, {});
    sortWorstFirst();
    showHeadline();
}

void SensorMap::showFindings(const Findings& findings, RunProgress progress)
{
    model_->showFindings(findings, progress);
    showHeadline();
}

void SensorMap::showHeadline()
{
    headline_->setText(model_->headline());
    headline_->setAccessibleName(headline_->text());
}

void SensorMap::sortWorstFirst()
{
    QHeaderView* header = table_->horizontalHeader();
    header->setSortIndicatorShown(false);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    order_->sortWorstFirst();
}

void SensorMap::sortByHeader(int column)
{
    // The header has flipped its indicator already; a first click sorts
    // worst first, or in the run's order for the pack column.
    QHeaderView* header = table_->horizontalHeader();
    Qt::SortOrder order = header->sortIndicatorOrder();
    if (order_->worstFirst() || order_->sortColumn() != column) {
        order = Qt::AscendingOrder;
        header->setSortIndicator(column, order);
    }
    header->setSortIndicatorShown(true);
    order_->sortByColumn(column, order);
}

QSize SensorMap::sizeHint() const
{
    return sizeForRows(model_->rowCount() > 0 ? model_->rowCount() : packCount);
}

QSize SensorMap::sizeForRows(int rows, bool narrowest) const
{
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int frame = 2 * table_->frameWidth();
    // Before a run the columns are unknown: room for a pack and five zones.
    const QFontMetrics metrics(table_->font());
    int labels = metrics.horizontalAdvance(QStringLiteral("Yellow 15"));
    for (int row = 0; row < model_->rowCount(); ++row)
        labels = std::max(labels, metrics.horizontalAdvance(
                                      model_->index(row, 0).data().toString()));
    int columns = labels + cellPadding;
    // The zones share the width equally: room for the widest label, by the
    // header's own measure (its font, margins and sort mark).
    const QHeaderView* header = table_->horizontalHeader();
    int zone = header->minimumSectionSize();
    for (int column = 1; column < model_->columnCount() && !narrowest; ++column)
        zone = std::max(zone, header->sectionSizeHint(column));
    columns += zone * std::max(model_->columnCount() - 1, 5);
    const int width = margins.left() + margins.right() + frame + columns +
                      table_->verticalScrollBar()->sizeHint().width();
    const int inner = width - margins.left() - margins.right();
    const int tableHeight = frame + table_->horizontalHeader()->sizeHint().height() +
                            rows * table_->verticalHeader()->defaultSectionSize();
    const int height = margins.top() + margins.bottom() + headline_->heightForWidth(inner) +
                       spacing + legend_->heightForWidth(inner) + spacing + tableHeight;
    return {width, height};
}

bool SensorMap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = table_->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            emit packActivated(current.data(SensorMapModel::PackRole).toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quarnel
