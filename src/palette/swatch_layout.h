#ifndef SWATCH_LAYOUT_H
#define SWATCH_LAYOUT_H

#include <QSize>

// How the palette window lays out its swatches, which the picture of the palette repeats.
namespace swatch_layout {

constexpr QSize swatch_size(120, 36);
constexpr int spacing = 8;
constexpr int columns = 2; // the first colour at the top left, the second at the top right

} // namespace swatch_layout

#endif // SWATCH_LAYOUT_H
