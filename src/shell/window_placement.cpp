#include "window_placement.h"

#include <algorithm>
#include <array>

namespace {

// Room between the two windows, so that their frames don't run into each other.
constexpr int window_gap = 16;

// The start of a span of the given length moved as little as it takes to lie within low..high;
// a span longer than that starts at low, so that a window's top or left edge stays on screen.
int within(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length + 1));
}

int visible_area(const QRect &window, const QRect &screen)
{
    const QRect visible = window.intersected(screen);
    return visible.width() * visible.height();
}

// Right, left, below and above the drop window, in that order of preference; each level with the
// drop window's top or left edge, moved along it to stay on the screen.
std::array<QRect, 4> beside(const QRect &drop_window, QSize size, const QRect &screen)
{
    const int top = within(drop_window.top(), size.height(), screen.top(), screen.bottom());
    const int left = within(drop_window.left(), size.width(), screen.left(), screen.right());
    return { QRect(QPoint(drop_window.right() + 1 + window_gap, top), size),
             QRect(QPoint(drop_window.left() - window_gap - size.width(), top), size),
             QRect(QPoint(left, drop_window.bottom() + 1 + window_gap), size),
             QRect(QPoint(left, drop_window.top() - window_gap - size.height()), size) };
}

} // namespace

QPoint palette_window_position(const QRect &drop_window, QSize palette_window, const QRect &screen,
                               const std::optional<QPoint> &moved_to)
{
    if (moved_to && !QRect(*moved_to, palette_window).intersects(drop_window))
        return *moved_to;
    const std::array<QRect, 4> places = beside(drop_window, palette_window, screen);
    const auto fitting = std::find_if(places.begin(), places.end(),
                                      [&](const QRect &place) { return screen.contains(place); });
    if (fitting != places.end())
        return fitting->topLeft();
    // The first of the places that show the most, so that a tie goes to the preferred side.
    return std::max_element(places.begin(), places.end(),
                            [&](const QRect &a, const QRect &b) {
                                return visible_area(a, screen) < visible_area(b, screen);
                            })
            ->topLeft();
}
