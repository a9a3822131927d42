#include "WindowPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace quarnel {

namespace {

// Puts a window placed with the usual frame in its place again once a
// window manager has framed it, if its real frame differs and nothing else
// has resized it since, and then goes. Without a window manager the window
// has no frame and stays as it is.
class FrameFit : public QObject {
public:
    FrameFit(QWidget& window, QSize frameSize, QSize minimum)
        : QObject(&window),
          window_(window),
          placedSize_(window.size()),
          frameSize_(frameSize),
          minimum_(minimum)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Some platforms know the frame when the window is shown, a window
        // manager tells it when it moves the framed window into place.
        const bool placed = event->type() == QEvent::Show || event->type() == QEvent::Move ||
                            event->type() == QEvent::Resize;
        if (!placed || done_ || !window_.isVisible() || !window_.windowHandle())
            return false;
        const QMargins frame = window_.windowHandle()->frameMargins();
        if (frame.isNull())
            return false;
        done_ = true;
        // Not from within the window manager's own move.
        QMetaObject::invokeMethod(
            this, [this, frame] { refit(frame); }, Qt::QueuedConnection);
        return false;
    }

private:
    void refit(QMargins frame)
    {
        if (frame != usualFrame && window_.size() == placedSize_ &&
            window_.windowState() == Qt::WindowNoState) {
            const QRect placed = firstFrameGeometry(frameSize_.shrunkBy(frame), minimum_, frame,
                                                    window_.screen()->availableGeometry());
            window_.resize(placed.size().shrunkBy(frame));
            window_.move(placed.topLeft());
        }
        deleteLater();
    }

    QWidget& window_;
    QSize placedSize_;
    QSize frameSize_;
    QSize minimum_;
    bool done_ = false;
};

}  // namespace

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
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    const QRect frame = firstFrameGeometry(window.size(), minimum, usualFrame,
                                           window.screen()->availableGeometry());
    window.resize(frame.size().shrunkBy(usualFrame));
    window.move(frame.topLeft());
    new FrameFit(window, window.size().grownBy(usualFrame), minimum);
}

}  // namespace quarnel
