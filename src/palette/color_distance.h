#ifndef COLOR_DISTANCE_H
#define COLOR_DISTANCE_H

#include "color_samples.h"
#include "kmeans.h"

#include <cstddef>

// Squared distances in RGB, the components added in one fixed order: the clustering's results
// must not depend on how a compiler arranges them.
inline double squared_distance(const ColorPoint &a, const ColorPoint &b)
{
    const double d0 = a[0] - b[0];
    const double d1 = a[1] - b[1];
    const double d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

inline double squared_distance(const ColorSamples &samples, std::size_t i, const ColorPoint &centre)
{
    const double d0 = samples.red[i] - centre[0];
    const double d1 = samples.green[i] - centre[1];
    const double d2 = samples.blue[i] - centre[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

#endif // COLOR_DISTANCE_H
