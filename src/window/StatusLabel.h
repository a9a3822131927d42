// The status right of the progress bar: a label that holds a whole text and
// shows what fits of it in its place, on as many lines as its height holds,
// cut short with an ellipsis. Its text() is the whole text, and so is what a
// screen reader reads; its tooltip is the whole text while not all of it
// shows. Word wrap and alignment are the label's own (MainWindow.ui).
#pragma once

#include <QLabel>
#include <QString>

namespace quarnel {

class StatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit StatusLabel(QWidget* parent = nullptr);

    // Shows `text`, as much of it as fits.
    void setStatus(const QString& text);
    // What of the text shows in the label's present size.
    const QString& shownText() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QString shown_;
};

}  // namespace quarnel
