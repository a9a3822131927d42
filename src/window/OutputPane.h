// The output pane: a plain text edit that the program only appends to and
// the operator may type into, select and copy.
//
// Every line ends in a line break, so the pane's text is the report as the
// headless command prints it, and its last line is free for the operator:
// a note typed there stays on its own line, and the next lines go below it.
// Appends keep the operator's caret and selection where they are; only a
// caret on that free last line goes on being there.
//
// The program's appends are kept off the undo history, so Ctrl+Z never takes
// a report away; it undoes only what the operator typed since the last
// append (an append drops the history before it, which could no longer be
// undone without undoing the append too). Ctrl+wheel, Ctrl++ and Ctrl+-
// zoom the text, Ctrl+0 restores its size.
#pragma once

#include <QPlainTextEdit>

namespace quarnel {

class OutputPane : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit OutputPane(QWidget* parent = nullptr);

    // Appends `lines`, each of them ending in a line break, on a line of
    // their own. The view follows the end when it showed the end before.
    void appendLines(const QString& lines);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void zoomBy(int steps);

    int zoomSteps_ = 0;
    // Wheel turns smaller than a notch (touchpads), kept until they add up.
    int wheelRemainder_ = 0;
};

}  // namespace quarnel
