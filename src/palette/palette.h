#ifndef PALETTE_H
#define PALETTE_H

#include "rgb_color.h"

#include <vector>

// The colours of an image, the one that covers the most pixels first.
using Palette = std::vector<RgbColor>;

#endif // PALETTE_H
