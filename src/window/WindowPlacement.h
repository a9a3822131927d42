// Where the windows open: the main window centred on its screen, a second
// window beside it. Its size is meant frame included, but a
// window's frame is known only once a window manager has put one around it,
// after the window is shown: until then the frame that the layout was made
// with stands in for it, and the window is fitted to its real frame once
// that is known. The position needs no such guess: a window moved before it
// is shown is placed frame included.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace quarnel {

// The usual frame: 4 pixels at the sides and bottom, a 30 pixel title bar.
inline constexpr QMargins usualFrame{4, 30, 4, 4};

// The frame of a window whose client area is `size` within `frame`, centred
// in `available`. A frame larger than `available` shrinks to fit it, but
// not below `minimum` (a client size) within `frame`; such a frame keeps its
// top left corner in `available`, so that its title bar stays reachable.
QRect firstFrameGeometry(QSize size, QSize minimum, QMargins frame, QRect available);

// The frame of a second window beside `host` (the first window's frame),
// within `available`, `wanted` and `minimum` being frame sizes: right of
// host, else left, below or above it, wherever it has room for at least
// `minimum` (the largest such place wins); else it goes over the side of
// host that it covers least, never over `keepClear` (the host's controls).
QRect besideFrameGeometry(QSize wanted, QSize minimum, QRect host, QRect keepClear,
                          QRect available);

// Resizes and moves `window`, not yet shown, to its first place on its
// screen: firstFrameGeometry with the usual frame, and again with the real
// frame once a window manager has framed the shown window, if that differs.
void placeOnScreen(QWidget& window);

// Resizes and moves `window`, hidden, beside `host` on host's screen by
// besideFrameGeometry, its client area `wanted` and at least `minimum`,
// never over `controls` (a child of `host`) nor host's title bar; fitted
// again to its real frame, as placeOnScreen does.
void placeBeside(QWidget& window, QSize wanted, QSize minimum, const QWidget& host,
                 const QWidget& controls);

}  // namespace quarnel
