// The sensor map: a window of its own, beside the main window, with one row
// per pack that had games and one cell per tested zone, coloured and marked
// by what the findings say of that sensor (dead, silent in its last games,
// fine, no game above the threshold) and showing its silent games; the
// tooltip gives the numbers in words. The colours keep their contrast in a
// dark palette and the marks tell the states apart without colour.
// Double-click or Enter on a cell asks for that pack's lines.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "report/Findings.h"
#include "report/SensorStates.h"
#include "scan/UserLocale.h"

class QTableWidget;

namespace quarnel {

class SensorMap : public QWidget {
    Q_OBJECT

public:
    explicit SensorMap(QWidget* parent = nullptr);

    // Shows `findings` in place of what was shown; called as often as the
    // findings grow during a run, and once more at its end.
    void showFindings(const Findings& findings, const UserLocale& locale);
    // An empty map, as before the first run.
    void clear();

    // The mark that tells a cell's state without its colour.
    static QString stateMark(SensorState state);

signals:
    // The user double-clicked a cell, or pressed Enter on one, of this pack.
    void packActivated(int packId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activate(int row);

    QTableWidget* table_;
    // What each row was filled from: it changes only with a game walked.
    struct RowSource {
        int pack = -1;
        std::int32_t games = 0;
        std::int32_t deadAfter = 0;
        bool operator==(const RowSource&) const = default;
    };
    std::vector<RowSource> rowSources_;
};

}  // namespace quarnel
