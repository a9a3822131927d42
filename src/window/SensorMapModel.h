// The sensor map's facts, for a view: a table model over one snapshot of a
// run's findings (a row per pack with games, in the run's order; the pack's
// label in column 0, then a column per tested zone), the order that puts the
// worst sensors first, the headline that says what the map shows and how far
// the run got, and the legend of its marks and colours with the run's
// numbers. A cell shows its sensor's state and one number: the games since
// its last hit, or for a weak sensor its share of the pack's hits, or the
// day it faded. Each cell's tooltip and accessible text are the sensor's
// numbers in words; its digest line is what a copy of it says.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "report/Findings.h"
#include "report/SensorStates.h"
#include "scan/UserLocale.h"

namespace quarnel {

// How far the run behind a snapshot got.
struct RunProgress {
    enum class Stage { running, complete, stopped, failed };
    Stage stage = Stage::running;
    // Packs the run began to read, of packCount; 0 while connecting.
    int packsStarted = 0;
};

// One entry of the legend: a state's mark, colour and meaning.
struct LegendEntry {
    SensorState state;
    QString mark;
    QColor colour;
    QString meaning;
};

class SensorMapModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        StateRole = Qt::UserRole,  // a zone cell's SensorState, as int
        PackRole,                  // the row's pack id
    };

    // REQUIRES: `locale` outlives this.
    explicit SensorMapModel(const UserLocale& locale, QObject* parent = nullptr);

    // Shows `findings` in place of what was shown; rows only grow or change
    // in place while the same run goes on.
    void showFindings(const Findings& findings, RunProgress progress);
    // Nothing shown, as before the first run.
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // "3 dead, 2 weak, 1 silent of 300 sensors · threshold 30 · dead after 5
    // games · run complete"; before any run, what to do.
    QString headline() const;
    // Every state, worst first, in the words of a run that is dead after
    // `deadAfter` games and weak below `weakBelow` percent.
    static std::vector<LegendEntry> legend(std::int32_t deadAfter, std::int32_t weakBelow);
    // What the number in a cell is, for the legend.
    static QString numberMeaning();
    static QString stateMark(SensorState state);
    static QColor stateColour(SensorState state);

    // The findings shown, if any, and the pack of a row.
    const Findings* findings() const { return findings_ ? &*findings_ : nullptr; }
    const PackFindings& packAt(int row) const { return findings_->packs()[row]; }
    // What the digest says of the sensor in `row` and `column` (> 0), on
    // one line: "Blu  4 front: dead since game 219 (2026-12-16 15:20): …".
    QString digestLine(int row, int column) const;

    // Whether `left` goes before `right` (source rows) in the worst-first
    // order: by the worst sensor of each row (dead, weak, silent, fine, no
    // games), within a state as the digest lists them (the least likely
    // silence first, the weak ones furthest below what they should take
    // first), then by silent games (most first), then the run's order.
    // With `column` > 0, the same by that zone's sensor alone; column 0 is
    // the run's order.
    bool before(int leftRow, int rightRow, std::optional<int> column) const;

private:
    struct Severity {
        int rank = 0;
        double measure = 0;  // lower is worse
        std::int32_t quiet = 0;  // minus the silent games
        auto operator<=>(const Severity&) const = default;
    };
    Severity severity(int row, int zone) const;
    Severity rowSeverity(int row) const;
    const SensorFindings& sensorAt(const QModelIndex& index) const;
    QString cellText(const SensorFindings& sensor, SensorState state) const;

    const UserLocale& locale_;
    std::optional<Findings> findings_;
    RunProgress progress_;
    // What each row was filled from: it changes only with a game walked.
    struct RowSource {
        std::int32_t games = 0;
        std::int32_t deadAfter = 0;
        bool operator==(const RowSource&) const = default;
    };
    std::vector<RowSource> rowSources_;
};

// The map's order: worst first until a header is clicked, then by that
// column (worst first for a zone, the run's order for the pack column).
class SensorMapOrder : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit SensorMapOrder(SensorMapModel& model, QObject* parent = nullptr);

    // Rows by their worst sensor, as before any header click.
    void sortWorstFirst();
    // Rows by one column, as a header click asks.
    void sortByColumn(int column, Qt::SortOrder order);
    bool worstFirst() const { return worstFirst_; }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    SensorMapModel& model_;
    bool worstFirst_ = true;
};

}  // namespace quarnel
