#include "OutputPane.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>

namespace quarnel {

OutputPane::OutputPane(QWidget* parent) : QPlainTextEdit(parent) {}

void OutputPane::appendLines(const QString& lines)
{
    if (lines.isEmpty())
        return;
    QScrollBar& bar = *verticalScrollBar();
    const int scrolledTo = bar.value();
    const bool followEnd = scrolledTo == bar.maximum();

    QTextDocument& document = *this->document();
    // Numbers, not a cursor: a copy of the pane's cursor would move with it.
    const int anchor = textCursor().anchor();
    const int position = textCursor().position();
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    const int endBefore = end.position();
    // Only a caret alone on the empty last line is carried along: held
    // there, it would sit at the start of the first new line.
    const bool onFreeLine = anchor == position && position == endBefore && end.atBlockStart();

    // Turning the history off also empties it: what the operator typed before
    // this append could not be undone without undoing the append as well.
    document.setUndoRedoEnabled(false);
    // A note typed on the last line ends before the report goes on.
    if (!end.atBlockStart())
        end.insertText(QStringLiteral("\n"));
    end.insertText(lines);
    document.setUndoRedoEnabled(true);

    // Text inserted at the caret or at a selection's end moves them along.
    if (!onFreeLine && (position == endBefore || anchor == endBefore)) {
        QTextCursor kept(&document);
        kept.setPosition(anchor);
        kept.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(kept);
        // setTextCursor scrolls to the caret.
        bar.setValue(followEnd ? bar.maximum() : scrolledTo);
    } else if (followEnd) {
        bar.setValue(bar.maximum());
    }
}

void OutputPane::keyPressEvent(QKeyEvent* event)
{
    // Ctrl with the key of + or =, shifted or not, or on the keypad.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomBy(1);
            return;
        case Qt::Key_Minus:
            zoomBy(-1);
            return;
        case Qt::Key_0:
            zoomBy(-zoomSteps_);
            return;
        default:
            break;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void OutputPane::wheelEvent(QWheelEvent* event)
{
    // QPlainTextEdit zooms on Ctrl+wheel only when it is read-only.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    constexpr int notch = 120;
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / notch;
    wheelRemainder_ -= steps * notch;
    zoomBy(steps);
    event->accept();
}

void OutputPane::zoomBy(int steps)
{
    // Within sizes that stay readable and keep a line on the pane.
    constexpr int smallest = 4;
    constexpr int largest = 72;
    QFont zoomed = font();
    if (steps == 0 || zoomed.pointSize() <= 0)
        return;
    const int size = std::clamp(zoomed.pointSize() + steps, smallest, largest);
    zoomSteps_ += size - zoomed.pointSize();
    zoomed.setPointSize(size);
    setFont(zoomed);
}

}  // namespace quarnel
