#include "window_placement.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace {

// Room between the two windows, so that their frames don't run into each other.
constexpr int window_gap = 16;

// The start of a span of the given length moved as little as it takes to lie within low..high;
// a span longer than that starts at low, so that a window's top or left edge stays on screen.
int within(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length + 1));
}

QRect on_screen(const QRect &place, const QRect &screen)
{
    return { QPoint(within(place.left(), place.width(), screen.left(), screen.right()),
                    within(place.top(), place.height(), screen.top(), screen.bottom())),
             place.size() };
}

int overlap(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return common.width() * common.height();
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

// Where a window may start along one axis to cover the least of the drop window: the ends of the
// screen, and just clear of the "+" on either side, where the screen's ends are not.
std::array<int, 4> stops(int low, int high, int length, int plus_start, int plus_end)
{
    return { within(high, length, low, high), within(low, length, low, high),
             within(plus_end + 1, length, low, high),
             within(plus_start - length, length, low, high) };
}

// Where no side has room: the sides' places brought onto the screen, in their order, then every
// combination of the stops on the two axes.
std::vector<QRect> places_on_screen(const std::array<QRect, 4> &sides, const QRect &plus,
                                    QSize size, const QRect &screen)
{
    std::vector<QRect> places;
    for (const QRect &side : sides)
        places.push_back(on_screen(side, screen));
    for (const int x :
         stops(screen.left(), screen.right(), size.width(), plus.left(), plus.right()))
        for (const int y :
             stops(screen.top(), screen.bottom(), size.height(), plus.top(), plus.bottom()))
            places.emplace_back(QPoint(x, y), size);
    return places;
}

// The first of the places that covers the least of the drop window, of those clear of the "+"
// where any is.
QRect least_over(const std::vector<QRect> &places, const QRect &drop_window, const QRect &plus)
{
    std::vector<QRect> clear;
    std::copy_if(places.begin(), places.end(), std::back_inserter(clear),
                 [&](const QRect &place) { return !place.intersects(plus); });
    const std::vector<QRect> &choice = clear.empty() ? places : clear;
    return *std::min_element(choice.begin(), choice.end(), [&](const QRect &a, const QRect &b) {
        return overlap(a, drop_window) < overlap(b, drop_window);
    });
}

} // namespace

QPoint palette_window_position(const QRect &drop_window, const QRect &plus, QSize palette_window,
                               const QRect &screen, const std::optional<QPoint> &moved_to)
{
    if (moved_to) {
        const QRect moved = on_screen(QRect(*moved_to, palette_window), screen);
        if (!moved.intersects(drop_window))
            return moved.topLeft();
    }
    const std::array<QRect, 4> sides = beside(drop_window, palette_window, screen);
    const auto fitting = std::find_if(sides.begin(), sides.end(),
                                      [&](const QRect &side) { return screen.contains(side); });
    if (fitting != sides.end())
        return fitting->topLeft();
    return least_over(places_on_screen(sides, plus, palette_window, screen), drop_window, plus)
            .topLeft();
}
