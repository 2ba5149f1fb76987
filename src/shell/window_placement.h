#ifndef WINDOW_PLACEMENT_H
#define WINDOW_PLACEMENT_H

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Where a palette window of the given frame size opens, as its frame's top left corner, wholly on
// the screen's available area:
// - where the user last moved one to, brought onto the screen, unless it would cover the drop
//   window there;
// - else beside the drop window's frame, never over it: to its right where it fits, else to its
//   left, else below, else above;
// - else, where no side has room, on the screen over as little of the drop window as can be and
//   never over the "+" drawn on it (plus), the sides' places in that order taking a tie.
// A window larger than the screen keeps its top left corner on it. All in logical pixels.
QPoint palette_window_position(const QRect &drop_window, const QRect &plus, QSize palette_window,
                               const QRect &screen,
                               const std::optional<QPoint> &moved_to = std::nullopt);

#endif // WINDOW_PLACEMENT_H
