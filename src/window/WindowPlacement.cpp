#include "WindowPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>

namespace quarnel {

namespace {

// Puts a window placed with a guessed frame in its place again once a
// window manager has framed it, if its real frame differs and nothing else
// has resized it since, and then goes. Without a window manager the window
// has no frame and stays as it is.
class FrameFit : public QObject {
public:
    using Place = std::function<QRect(QMargins frame)>;

    FrameFit(QWidget& window, QMargins guessed, Place place)
        : QObject(&window),
          window_(window),
          placedSize_(window.size()),
          guessed_(guessed),
          place_(std::move(place))
    {
        // One fit per placing: a window placed again forgets the last.
        delete window.findChild<QObject*>(QStringLiteral("frameFit"), Qt::FindDirectChildrenOnly);
        setObjectName(QStringLiteral("frameFit"));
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
        if (frame != guessed_ && window_.size() == placedSize_ &&
            window_.windowState() == Qt::WindowNoState) {
            const QRect placed = place_(frame);
            window_.resize(placed.size().shrunkBy(frame));
            window_.move(placed.topLeft());
        }
        deleteLater();
    }

    QWidget& window_;
    QSize placedSize_;
    QMargins guessed_;
    Place place_;
    bool done_ = false;
};

// The frame of `window` if a window manager has framed it before, else the
// usual one.
QMargins knownFrame(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    return frame.isNull() ? usualFrame : frame;
}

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

QRect besideFrameGeometry(QSize wanted, QSize minimum, QRect host, QRect keepClear,
                          QRect available)
{
    const QSize size = wanted.expandedTo(minimum).boundedTo(available.size());
    const QSize least = minimum.boundedTo(size);
    const auto clampX = [&](int x, int width) {
        return std::clamp(x, available.left(), available.right() + 1 - width);
    };
    const auto clampY = [&](int y, int height) {
        return std::clamp(y, available.top(), available.bottom() + 1 - height);
    };
    const auto area = [](QRect rect) { return qint64(rect.width()) * rect.height(); };

    // Beside host: right, left, below, above, in that order of preference.
    std::optional<QRect> beside;
    const auto consider = [&](QRect rect) {
        if (!beside || area(rect) > area(*beside))
            beside = rect;
    };
    if (const int room = available.right() - host.right(); room >= least.width()) {
        const int width = std::min(size.width(), room);
        consider({host.right() + 1, clampY(host.top(), size.height()), width, size.height()});
    }
    if (const int room = host.left() - available.left(); room >= least.width()) {
        const int width = std::min(size.width(), room);
        consider({host.left() - width, clampY(host.top(), size.height()), width, size.height()});
    }
    if (const int room = available.bottom() - host.bottom(); room >= least.height()) {
        const int height = std::min(size.height(), room);
        consider({clampX(host.left(), size.width()), host.bottom() + 1, size.width(), height});
    }
    if (const int room = host.top() - available.top(); room >= least.height()) {
        const int height = std::min(size.height(), room);
        consider({clampX(host.left(), size.width()), host.top() - height, size.width(), height});
    }
    if (beside)
        return *beside;

    // Over host at a side of the screen, below its controls where it would
    // cover them, shorter if need be: they stay in reach.
    std::optional<QRect> over;
    for (const int left : {available.right() + 1 - size.width(), available.left()}) {
        QRect rect(left, clampY(host.top(), size.height()), size.width(), size.height());
        if (rect.intersects(keepClear)) {
            rect.setTop(std::max(available.top(), keepClear.bottom() + 1));
            rect.setBottom(std::min(available.bottom(), rect.top() + size.height() - 1));
        }
        if (!over || area(rect.intersected(host)) < area(over->intersected(host)))
            over = rect;
    }
    return *over;
}

void placeOnScreen(QWidget& window)
{
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    const QRect frame = firstFrameGeometry(window.size(), minimum, usualFrame,
                                           window.screen()->availableGeometry());
    window.resize(frame.size().shrunkBy(usualFrame));
    window.move(frame.topLeft());
    const QSize frameSize = window.size().grownBy(usualFrame);
    new FrameFit(window, usualFrame, [&window, frameSize, minimum](QMargins real) {
        return firstFrameGeometry(frameSize.shrunkBy(real), minimum, real,
                                  window.screen()->availableGeometry());
    });
}

void placeBeside(QWidget& window, QSize wanted, QSize minimum, const QWidget& host,
                 const QWidget& controls)
{
    const auto place = [&host, &controls, wanted, minimum](QMargins frame) {
        const QRect hostFrame = host.frameGeometry();
        const int controlsBottom = controls.mapToGlobal(QPoint(0, controls.height() - 1)).y();
        const QRect keepClear(hostFrame.topLeft(), QPoint(hostFrame.right(), controlsBottom));
        const QRect available = host.screen()->availableGeometry();
        return besideFrameGeometry(wanted.grownBy(frame), minimum.grownBy(frame), hostFrame,
                                   keepClear, available);
    };
    const QMargins frame = knownFrame(window);
    const QRect placed = place(frame);
    window.resize(placed.size().shrunkBy(frame));
    window.move(placed.topLeft());
    new FrameFit(window, frame, place);
}

}  // namespace quarnel
