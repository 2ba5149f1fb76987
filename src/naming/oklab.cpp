/*
 * Converts sRGB components to OKLab through linear light and cube-rooted mixes, and compares the
 * results by squared distance.
 */
#include "oklab.h"

#include <cmath>

namespace {

double linear(int component)
{
    const double value = component / 255.0;
    // Components up to 10 (10 / 255 = 0.039) take the straight segment, 11 (0.043) and above the
    // power curve.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

} // namespace

Oklab oklab_of(int red, int green, int blue)
{
    const double r = linear(red);
    const double g = linear(green);
    const double b = linear(blue);
    // Each row's weights add up to about 1, so a grey gives l = m = s, and a and b come out near
    // 0.
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return { 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
             1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
             0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s };
}

double squared_distance(const Oklab &first, const Oklab &second)
{
    const double lightness = first.lightness - second.lightness;
    const double a = first.a - second.a;
    const double b = first.b - second.b;
    // Without the root the order of distances is unchanged, but the value is no distance itself.
    return lightness * lightness + a * a + b * b;
}
