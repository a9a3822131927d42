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
    const bool followEnd = bar.value() == bar.maximum();

    QTextDocument& document = *this->document();
    // Turning the history off also empties it: what the operator typed before
    // this append could not be undone without undoing the append as well.
    document.setUndoRedoEnabled(false);
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    // An empty document looks the same as one empty line, so the first line
    // ever is told apart by the flag, not by the document.
    if (!hasLines_ && document.isEmpty())
        end.insertText(lines.mid(1));
    else
        end.insertText(lines);
    document.setUndoRedoEnabled(true);
    hasLines_ = true;

    if (followEnd)
        bar.setValue(bar.maximum());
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
