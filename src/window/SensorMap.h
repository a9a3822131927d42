// The sensor map: a window of its own, beside the main window, with a row
// per pack that had games and a cell per tested zone, coloured and marked by
// what the findings say of that sensor (dead, weak, silent in its last
// games, fine, no game above the threshold) and showing its silent games;
// worst first until a header is clicked. A headline says what it shows and
// how far the run got, a legend what each mark and colour means; a cell's
// tooltip and accessible name give its numbers in words. The colours keep
// their contrast in a dark palette and the marks tell the states apart
// without colour. Double-click or Enter on a cell asks for that pack's
// lines; Esc and Ctrl+W close it.
#pragma once

#include <QWidget>

#include "SensorMapModel.h"

class QLabel;
class QTableView;

namespace quarnel {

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
    // An empty map, as before the first run.
    void clear();

    const SensorMapModel& model() const { return *model_; }
    // The rows in the order shown.
    const SensorMapOrder& order() const { return *order_; }

    // Room for its headline, legend, columns and `rows` rows; `narrowest`:
    // the zones' labels may be cut short, their cells still show whole.
    QSize sizeForRows(int rows, bool narrowest = false) const;
    // Room for its rows, or for a full run's packs before a run.
    QSize sizeHint() const override;

signals:
    // The user double-clicked a cell, or pressed Enter on one, of this pack.
    void packActivated(int packId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHeadline();
    void sortByHeader(int column);
    void sortWorstFirst();

    SensorMapModel* model_;
    SensorMapOrder* order_;
    QLabel* headline_;
    QLabel* legend_;
    QTableView* table_;
};

}  // namespace quarnel
