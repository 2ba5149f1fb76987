/*
 * Pairs colours with their pixel counts to make swatches, and takes the colours out again.
 */
#include "palette.h"

#include <algorithm>
#include <cmath>
#include <numeric>

Palette palette_of(const std::vector<RgbColor> &colors, const std::vector<long long> &pixels)
{
    const auto all_pixels = double(std::accumulate(pixels.begin(), pixels.end(), 0LL));
    Palette palette;
    palette.reserve(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        Swatch swatch{ .color = colors[i] };
        // A colour without a count, or a total of 0, keeps zeros; this also avoids dividing by
        // zero.
        if (i < pixels.size() && all_pixels > 0) {
            swatch.pixels = pixels[i];
            swatch.share = double(pixels[i]) / all_pixels;
            // Each is rounded alone, so three equal swatches show 33 each, 99 in all.
            swatch.percent = int(std::lround(swatch.share * 100));
        }
        palette.push_back(swatch);
    }
    return palette;
}

std::vector<RgbColor> colors_of(const Palette &palette)
{
    std::vector<RgbColor> colors(palette.size());
    std::transform(palette.begin(), palette.end(), colors.begin(),
                   [](const Swatch &swatch) { return swatch.color; });
    return colors;
}
