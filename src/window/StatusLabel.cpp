#include "StatusLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace quarnel {

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {}

void StatusLabel::setStatus(const QString& text)
{
    setText(text);
    fit();
}

void StatusLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void StatusLabel::fit()
{
    const QRect place = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    const QString whole = text();
    QString shown = whole;
    const auto fits = [&] {
        return metrics.boundingRect(QRect(0, 0, place.width(), 1 << 20), Qt::TextWordWrap, shown)
                   .height() <= place.height();
    };
    // Two lines hold at least as much as one line twice as wide.
    if (!fits())
        shown = metrics.elidedText(whole, Qt::ElideRight,
                                   2 * place.width() - 8 * metrics.averageCharWidth());
    while (!fits() && !shown.isEmpty())
        shown = metrics.elidedText(whole, Qt::ElideRight,
                                   metrics.horizontalAdvance(shown) - metrics.averageCharWidth());
    shown_ = shown;
    setToolTip(shown == whole ? QString() : whole);
    update();
}

void StatusLabel::paintEvent(QPaintEvent* /*event*/)
{
    // As QLabel paints a plain text, with the text that fits in place of
    // the whole one.
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment()) |
                      (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, contentsRect(), flags, option.palette, isEnabled(), shown_,
                          foregroundRole());
}

}  // namespace quarnel
