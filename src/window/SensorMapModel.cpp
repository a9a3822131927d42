/*
 * Holds the findings as a table, one row per pack in the order of the run and one column per zone
 * after the pack label, and sorts it through a proxy. New findings come in by showFindings(),
 * which announces the smallest change that covers them: a reset, appended rows or changed rows.
 * The cell texts, colours and tooltips are worked out from the findings on request, not stored.
 * For sorting, each sensor gets a Severity in which the smaller value is the worse; the proxy's
 * lessThan() hands its rows to before(), which compares them by one zone or by each row's worst
 * sensor.
 */
#include "SensorMapModel.h"

#include <algorithm>
#include <limits>
#include <string>

#include "report/FindingsDigest.h"
#include "report/Summary.h"
#include "scan/RunState.h"

namespace quarnel {

namespace {

// Worst first: the order of the legend and of the rows.
constexpr SensorState statesWorstFirst[] = {SensorState::dead, SensorState::weak,
                                           SensorState::silent, SensorState::fine,
                                           SensorState::noGames};

// The state's place in statesWorstFirst: 0 for dead, 1 for weak, up to 4 for noGames. A state
// missing from that array would get 5 and sort after all the others.
int rankOf(SensorState state)
{
    return static_cast<int>(std::find(std::begin(statesWorstFirst), std::end(statesWorstFirst),
                                      state) -
                            std::begin(statesWorstFirst));
}

// The number with its noun: 1 gives the singular, any other count, 0 included, the plural.
QString counted(int count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

}  // namespace

SensorMapModel::SensorMapModel(const UserLocale& locale, QObject* parent)
    : QAbstractTableModel(parent), locale_(locale)
{
}

// One entry per state in the order of statesWorstFirst, with the mark and colour the cells use, so
// legend and table cannot drift apart. A state added to that array also needs a case here, or its
// meaning stays empty.
std::vector<LegendEntry> SensorMapModel::legend(std::int32_t deadAfter, std::int32_t weakBelow)
{
    std::vector<LegendEntry> entries;
    for (const SensorState state : statesWorstFirst) {
        QString meaning;
        switch (state) {
        case SensorState::dead:
            meaning = tr("dead: no hit in %1 or more, for longer than chance allows")
                          .arg(counted(deadAfter, "game", "games"));
            break;
        case SensorState::weak:
            meaning = tr("weak: under %1 % of the zone's share on the other packs (its share "
                         "shown), or far under its own past since a day (that day shown)")
                          .arg(weakBelow);
            break;
        case SensorState::silent: meaning = tr("silent: no hit for longer than usual, not yet dead"); break;
        case SensorState::fine: meaning = tr("fine"); break;
        case SensorState::noGames: meaning = tr("no game with hits"); break;
        }
        entries.push_back({state, stateMark(state), stateColour(state), meaning});
    }
    return entries;
}

QString SensorMapModel::numberMeaning()
{
    // The marks come from stateMark() rather than from the text, so a changed mark changes here
    // too. Weak is left out, as its cells show a share or a day.
    return tr("The number after %1, %2 and %3: the pack's games with hits since the sensor's "
              "last hit.")
        .arg(stateMark(SensorState::dead), stateMark(SensorState::silent),
             stateMark(SensorState::fine));
}

QString SensorMapModel::stateMark(SensorState state)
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

// The problems in Okabe-Ito colours, told apart with every common
// colour-vision deficiency; fine cells calm and pale so that the problems
// stand out. The text on them is black, so a dark palette changes nothing.
QColor SensorMapModel::stateColour(SensorState state)
{
    switch (state) {
    case SensorState::dead: return QColor(0xD5, 0x5E, 0x00);    // vermillion
    case SensorState::weak: return QColor(0xCC, 0x79, 0xA7);    // reddish purple
    case SensorState::silent: return QColor(0xF0, 0xE4, 0x42);  // yellow
    case SensorState::fine: return QColor(0xF2, 0xF6, 0xF8);    // a whisper of blue
    case SensorState::noGames: break;
    }
    return QColor(0xBB, 0xBB, 0xBB);  // grey
}

void SensorMapModel::clear()
{
    // The findings may change only between the begin and end calls, as the views and the proxy
    // drop their indexes in between.
    beginResetModel();
    findings_.reset();
    progress_ = {};
    rowSources_.clear();
    endResetModel();
}

void SensorMapModel::showFindings(const Findings& findings, RunProgress progress)
{
    const auto& packs = findings.packs();
    // Counts columns by the first pack. An empty side passes as equal here: going from no packs to
    // some is handled as newColumns below, and from some to none by the size test.
    const bool sameColumns =
        findings_ && (findings_->packs().empty() || packs.empty() ||
                      findings_->packs()[0].sensors.size() == packs[0].sensors.size());
    // Rows grow at the end while a run goes on; anything else starts afresh.
    if (!findings_ || !sameColumns || packs.size() < findings_->packs().size()) {
        beginResetModel();
        findings_ = findings;
        progress_ = progress;
        rowSources_.clear();
        for (const PackFindings& pack : packs)
            rowSources_.push_back({pack.games, findings.run.deadAfter});
        endResetModel();
        return;
    }
    const int before = static_cast<int>(findings_->packs().size());
    const int after = static_cast<int>(packs.size());
    // With no packs there are no columns either. The first pack brings both, and announcing
    // inserted rows would not tell the views of the columns, so this step is a reset.
    const bool newColumns = before == 0 && after > 0;
    if (newColumns)
        beginResetModel();
    else if (after > before)
        beginInsertRows({}, before, after - 1);
    // Replaced only after the begin call, since rowCount() and columnCount() read findings_ and
    // must give the old counts until then. Going from 3 packs to 5 announces rows 3 to 4.
    findings_ = findings;
    progress_ = progress;
    if (newColumns) {
        rowSources_.clear();
        for (const PackFindings& pack : packs)
            rowSources_.push_back({pack.games, findings.run.deadAfter});
        endResetModel();
        return;
    }
    if (after > before) {
        for (int row = before; row < after; ++row)
            rowSources_.push_back({packs[row].games, findings.run.deadAfter});
        endInsertRows();
    }
    // A row changes only with a game walked: during a run, the row of the
    // pack being read. At the run's end every row may gain its share.
    const bool ended = progress.stage != RunProgress::Stage::running;
    // Compares the rows that were there before with what they were last built from, the pack's
    // games and the dead-after number, and reports only those that differ. In a run that grows
    // from 3 packs to 4 while the third gains a game, row 3 is inserted and row 2 alone is
    // reported as changed.
    for (int row = 0; row < std::min(before, after); ++row) {
        const RowSource source{packs[row].games, findings.run.deadAfter};
        if (rowSources_[row] == source && !ended)
            continue;
        rowSources_[row] = source;
        // The whole row is reported, label included: the proxy sorts a changed row again only if
        // its sort column is in the range, and worst first sorts by column 0.
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

int SensorMapModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() || !findings_ ? 0 : static_cast<int>(findings_->packs().size());
}

int SensorMapModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !findings_ || findings_->packs().empty())
        return 0;
    // The first pack stands for all: the model relies on every pack having the same zones in the
    // same order.
    return 1 + static_cast<int>(findings_->packs()[0].sensors.size());
}

// Needs a valid index in column 1 or higher, as column 0 would read sensors[-1]. data() sees to
// both before it calls this.
const SensorFindings& SensorMapModel::sensorAt(const QModelIndex& index) const
{
    return findings_->packs()[index.row()].sensors[index.column() - 1];
}

QVariant SensorMapModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const PackFindings& pack = findings_->packs()[index.row()];
    // Answered before the columns are told apart, so that the label and the sensor cells alike
    // give their pack.
    if (role == PackRole)
        return pack.pack;
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(pack.label);
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            // The three texts are filled in by one call, so a label that itself held a %2 would
            // not be replaced in turn.
            return tr("%1: %2 above the threshold, %3 in all")
                .arg(QString::fromStdString(pack.label),
                     counted(pack.gamesAboveThreshold, "game", "games"),
                     counted(pack.games, "game", "games"));
        default: return {};
        }
    }
    const SensorFindings& sensor = sensorAt(index);
    const SensorState state = sensorState(pack, sensor);
    switch (role) {
    case Qt::DisplayRole: return cellText(sensor, state);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(describeSensor(*findings_, pack, sensor, locale_));
    case Qt::BackgroundRole: return stateColour(state);
    case Qt::ForegroundRole: return QColor(Qt::black);
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case StateRole: return static_cast<int>(state);
    default: return {};
    }
}

// The mark and one number. For a weak sensor the day it faded goes before its share, and with
// neither only the mark shows. The share is a fraction: 0.25 becomes 25 before it is formatted
// with the locale's decimal separator.
QString SensorMapModel::cellText(const SensorFindings& sensor, SensorState state) const
{
    QString text = stateMark(state) + QLatin1Char(' ');
    if (state != SensorState::weak)
        return text + QString::number(sensor.silentGames);
    std::string number;
    if (sensor.faded) {
        appendIsoDate(number, sensor.faded->since);
    } else if (sensor.share) {
        number = percentText(static_cast<long double>(*sensor.share) * 100.0L,
                             locale_.decimalSeparator());
        number += " %";
    }
    return text + QString::fromStdString(number);
}

// Takes a row of this model, not of the sorted table, and a column from 1 up; callers map the row
// first.
QString SensorMapModel::digestLine(int row, int column) const
{
    const PackFindings& pack = findings_->packs()[row];
    return QString::fromStdString(
        sensorDigestLine(*findings_, pack, pack.sensors[column - 1], locale_));
}

QVariant SensorMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The tooltip is the label whole, where the map is too narrow for it.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) ||
        section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return tr("Pack");
    const std::string_view zone = findings_->packs()[0].sensors[section - 1].zone;
    // A string_view need not end in a zero byte, so its length is passed along.
    return QString::fromUtf8(zone.data(), static_cast<qsizetype>(zone.size()));
}

// Joins the counts, the run's two limits and the progress, for example "2 dead, 1 weak, 0 silent
// of 40 sensors", then "threshold 5", "dead after 20 games" and "reading" with the pack's number.
// While packsStarted is 0 there is no pack to name, so the running, stopped and failed stages
// speak of connecting instead.
QString SensorMapModel::headline() const
{
    if (!findings_)
        return tr("Press Go: the map fills while the run reads the packs.");
    const SensorCounts counts = countSensorStates(*findings_);
    const RunDescription& facts = findings_->run;
    const QString separator = QStringLiteral(" \u00B7 ");
    QString text = tr("%1 dead, %2 weak, %3 silent of %4")
                       .arg(counts.dead)
                       .arg(counts.weak)
                       .arg(counts.silent)
                       .arg(counted(counts.total(), "sensor", "sensors"));
    text += separator + tr("threshold %1").arg(facts.threshold);
    text += separator + tr("dead after %1").arg(counted(facts.deadAfter, "game", "games"));
    text += separator;
    const QString pack = tr("pack %1 of %2").arg(progress_.packsStarted).arg(packCount);
    const bool connecting = progress_.packsStarted == 0;
    switch (progress_.stage) {
    case RunProgress::Stage::running:
        text += connecting ? tr("connecting") : tr("reading ") + pack;
        break;
    case RunProgress::Stage::complete: text += tr("run complete"); break;
    case RunProgress::Stage::stopped:
        text += connecting ? tr("stopped while connecting") : tr("stopped in ") + pack;
        break;
    case RunProgress::Stage::failed:
        text += connecting ? tr("ended by an error while connecting")
                           : tr("ended by an error in ") + pack;
        break;
    }
    return text;
}

// Here `zone` counts from 0, unlike a column.
SensorMapModel::Severity SensorMapModel::severity(int row, int zone) const
{
    const PackFindings& pack = findings_->packs()[row];
    const SensorFindings& sensor = pack.sensors[zone];
    const SensorState state = sensorState(pack, sensor);
    // The silence is negated because smaller means worse: 30 silent games give -30, which comes
    // before -12.
    Severity result{rankOf(state), 0, -sensor.silentGames};
    // The less likely a silence is by chance, the worse, so the chance serves as it is. A missing
    // chance counts as 0, the worst of its state.
    if (state == SensorState::dead || state == SensorState::silent)
        result.measure = sensor.silenceChance.value_or(0);
    else if (state == SensorState::weak)
        result.measure = weakness(sensor);
    return result;
}

SensorMapModel::Severity SensorMapModel::rowSeverity(int row) const
{
    // Starts behind every real rank, so the first sensor replaces it and a pack without sensors
    // sorts last.
    Severity worst{std::numeric_limits<int>::max(), 0, 0};
    for (int zone = 0; zone < static_cast<int>(findings_->packs()[row].sensors.size()); ++zone)
        worst = std::min(worst, severity(row, zone));
    return worst;
}

// Whether the left row comes first: by run order for column 0, by one zone's severity for another
// column, and by the rows' worst sensors without a column.
bool SensorMapModel::before(int leftRow, int rightRow, std::optional<int> column) const
{
    if (column && *column == 0)
        return leftRow < rightRow;
    const Severity left = column ? severity(leftRow, *column - 1) : rowSeverity(leftRow);
    const Severity right = column ? severity(rightRow, *column - 1) : rowSeverity(rightRow);
    if (left != right)
        return left < right;
    // Equal severities fall back to the run's order. Two different rows are thus never equal, and
    // the order does not depend on how the sort treats ties.
    return leftRow < rightRow;
}

SensorMapOrder::SensorMapOrder(SensorMapModel& model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model)
{
    setSourceModel(&model);
    // Rows that arrive or change during a run move to their sorted place without another call to
    // sort().
    setDynamicSortFilter(true);
    sortWorstFirst();
}

void SensorMapOrder::sortWorstFirst()
{
    // Set before sorting, because lessThan() reads it while the sort runs.
    worstFirst_ = true;
    // sort() alone does nothing when the column and order stay.
    sort(0, Qt::AscendingOrder);
    invalidate();
}

void SensorMapOrder::sortByColumn(int column, Qt::SortOrder order)
{
    worstFirst_ = false;
    sort(column, order);
    // Needed when the first click after worst first is on the pack column: both sort by column 0
    // ascending, so sort() would see no change, though lessThan() now compares differently.
    invalidate();
}

// Both indexes belong to the source model, so their rows suit before() as they are. For a
// descending sort Qt swaps the two sides, which gives the exact reverse, ties included.
bool SensorMapOrder::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return model_.before(left.row(), right.row(),
                         worstFirst_ ? std::nullopt : std::optional(left.column()));
}

}  // namespace quarnel
