#include "naming/color_name.h"

#include "color_vocabulary.h"
#include "oklab.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Below this chroma a colour shows no hue that people name: the survey's own greys lie within
// it, and the faintest tints that it calls "greyish" lie beyond.
constexpr double max_grey_chroma = 0.025;
// Darker than this, a colour reads as black whatever its hue.
constexpr double max_black_lightness = 0.16;

struct Band
{
    double below_lightness;
    std::string_view name;
};

// The greys by OKLab lightness: black, then steps of about a fifth of the scale.
constexpr std::array<Band, 5> grey_bands = { {
        { 0.25, "black" },
        { 0.45, "dark grey" },
        { 0.72, "grey" },
        { 0.93, "light grey" },
        { 2.0, "white" },
} };

std::string_view grey_name(double lightness)
{
    return std::find_if(grey_bands.begin(), grey_bands.end(),
                        [&](const Band &band) { return lightness < band.below_lightness; })
            ->name;
}

std::string_view nearest_name(const Oklab &color)
{
    const std::span<const NamedColor> vocabulary = color_vocabulary();
    // The first of equals, in the vocabulary's order, so that a tie always goes the same way.
    return std::min_element(vocabulary.begin(), vocabulary.end(),
                            [&](const NamedColor &x, const NamedColor &y) {
                                return squared_distance(color, x.color)
                                        < squared_distance(color, y.color);
                            })
            ->name;
}

} // namespace

std::string_view color_name(int red, int green, int blue)
{
    const Oklab color = oklab_of(red, green, blue);
    if (color.lightness < max_black_lightness)
        return "black";
    if (std::hypot(color.a, color.b) < max_grey_chroma)
        return grey_name(color.lightness);
    return nearest_name(color);
}
