#ifndef WINDOW_PLACEMENT_H
#define WINDOW_PLACEMENT_H

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Where a palette window of the given frame size opens, as its frame's top left corner: where
// the user last moved one to, unless it would cover the drop window there; otherwise beside the
// drop window's frame, never over it, on the screen's available area: to its right where it
// fits, else to its left, else below, else above, and where none fits whole, on the side that
// shows the most of it. All in logical pixels.
QPoint palette_window_position(const QRect &drop_window, QSize palette_window, const QRect &screen,
                               const std::optional<QPoint> &moved_to = std::nullopt);

#endif // WINDOW_PLACEMENT_H
