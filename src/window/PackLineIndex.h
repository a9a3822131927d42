// Where a pack's lines are in the output pane, for the sensor map's jump
// to a pack: the run's line numbers (from the transcript's pack starts)
// mapped to the pane's blocks. The pane holds more than the run's lines
// (earlier runs, what the operator typed), so a line's block is found from
// the stretch of lines it came in. Not the jump itself, which moves the
// caret and scrolls; window thread only.
#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <cstdint>
#include <vector>

#include "ReportTranscript.h"

class QPlainTextEdit;

namespace quarnel {

class PackLineIndex {
public:
    // REQUIRES: `pane` outlives this.
    explicit PackLineIndex(const QPlainTextEdit& pane) : pane_(pane) {}

    // As a run starts: it has shown no line yet.
    void clear();
    // The run's pack starts as far as they are known.
    void setPackStarts(std::vector<PackStart> packStarts);
    const std::vector<PackStart>& packStarts() const { return packStarts_; }
    // Right after the run's `lines` (each ending in a line break) went into
    // the pane.
    void linesShown(const QString& lines);
    // The block of the pack's first line in the pane; of the run's last
    // line there for a pack whose lines are not there yet; an invalid block
    // for a pack the run has not begun, or while the run has shown no line.
    QTextBlock firstBlock(int packId) const;

private:
    // A stretch of the run's lines that went into the pane in one piece.
    // The cursor at its first line moves with what the operator types
    // before it; a pack's first line is always a batch's first (the run
    // hands the lines over at each pack's end), so what is typed within
    // the lines of an earlier pack does not move the jump either.
    struct Batch {
        std::int64_t firstLine;
        QTextCursor first;
    };

    const QPlainTextEdit& pane_;
    std::vector<PackStart> packStarts_;
    std::vector<Batch> batches_;
    std::int64_t linesShown_ = 0;
};

}  // namespace quarnel
