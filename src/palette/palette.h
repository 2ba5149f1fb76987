#ifndef PALETTE_H
#define PALETTE_H

#include "swatch.h"

#include <vector>

// The swatches of an image, the one that covers the most pixels first.
using Palette = std::vector<Swatch>;

// The swatches of the colours, in their order, each with its pixels: every share and percent
// that is shown of a palette is computed here.
Palette palette_of(const std::vector<RgbColor> &colors, const std::vector<long long> &pixels);

// The palette's colours, in its order.
std::vector<RgbColor> colors_of(const Palette &palette);

#endif // PALETTE_H
