#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quarnel {

QRect firstFrameGeometry(QSize size, QSize minimum, QMargins frame, QRect available)
{
    const QSize outer = size.grownBy(frame)
                            .boundedTo(available.size())
                            .expandedTo(minimum.grownBy(frame));
    const QSize spare = available.size() - outer;
    const QPoint topLeft(available.left() + std::max(0, spare.width() / 2),
                         available.top() + std::max(0, spare.height() / 2));
    return {topLeft, outer};
}

void placeOnScreen(QWidget& window)
{
    const QRect frame = firstFrameGeometry(window.size(),
                                           window.minimumSizeHint().expandedTo(window.minimumSize()),
                                           usualFrame,
                                           window.screen()->availableGeometry());
    window.resize(frame.size().shrunkBy(usualFrame));
    window.move(frame.topLeft());
}

}  // namespace quarnel
