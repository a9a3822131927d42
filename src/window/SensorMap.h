// The sensor map: a window of its own, beside the main window and kept above
// it, with a row per pack that had games and a cell per tested zone,
// coloured and marked by what the findings say of that sensor (dead, weak,
// silent, fine, no game with hits) and showing one number: the games since
// its last hit, or for a weak sensor its share or the day it faded; worst
// first until a header is clicked, and back to it by its button. A headline
// says what it shows and how far the run got, a legend what each mark,
// colour and number means; a cell's tooltip and accessible name give its
// numbers in words. Under the table, the chart of the current sensor's
// weeks. The colours keep their contrast in a dark palette and the marks
// tell the states apart without colour. Double-click or Enter on a cell asks
// for that pack's lines; Ctrl+C or the context menu copies the selected
// sensors as the digest's lines; Esc and Ctrl+W close it.
#pragma once

#include <QWidget>
#include <cstdint>

#include "SensorMapModel.h"

class QAction;
class QLabel;
class QPushButton;
class QTableView;

namespace quarnel {

class SensorChart;

class SensorMap : public QWidget {
    Q_OBJECT

public:
    // REQUIRES: `locale` outlives this.
    explicit SensorMap(const UserLocale& locale, QWidget* parent = nullptr);

    // Shows `findings` in place of what was shown; called as often as the
    // findings grow during a run, and once more at its end.
    void showFindings(const Findings& findings, RunProgress progress);
    // A run starts: the map forgets the last one, its order included.
    void runStarting(const Findings& findings);
    // An empty map, as before the first run; its legend with `run`'s numbers.
    void clear(const RunDescription& run = {});

    const SensorMapModel& model() const { return *model_; }
    // The rows in the order shown.
    const SensorMapOrder& order() const { return *order_; }
    const SensorChart& chart() const { return *chart_; }

    // The selected sensors' digest lines, one a line, in the order shown: a
    // selected pack label stands for all its sensors. What Copy puts on the
    // clipboard.
    QString selectedFindings() const;

    // Room for its headline, legend, columns (their headers whole) and
    // `rows` rows, and the chart.
    QSize sizeForRows(int rows) const;
    // Room for its rows, or for a full run's packs before a run.
    QSize sizeHint() const override;

signals:
    // The user double-clicked a cell, or pressed Enter on one, of this pack.
    void packActivated(int packId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHeadline();
    void showLegend(std::int32_t deadAfter, std::int32_t weakBelow);
    void showChart();
    void fitPackColumn();
    void sortByHeader(int column);
    void sortWorstFirst();
    void copySelected() const;

    SensorMapModel* model_;
    SensorMapOrder* order_;
    QLabel* headline_;
    QPushButton* worstFirstButton_;
    QWidget* legend_;
    QTableView* table_;
    SensorChart* chart_;
    QAction* copyAction_;
    QAction* worstFirstAction_;
    // The numbers the legend says.
    std::int32_t legendDeadAfter_ = -1;
    std::int32_t legendWeakBelow_ = -1;
};

}  // namespace quarnel
