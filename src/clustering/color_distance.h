#ifndef COLOR_DISTANCE_H
#define COLOR_DISTANCE_H

#include "clustering/kmeans_types.h"

#include <cstddef>

// Squared distances in RGB, the components added in one fixed order: the clustering's results
// must not depend on how a compiler arranges them. Value is a double or a float.
template <typename Value>
Value squared_difference(const Value &red, const Value &green, const Value &blue,
                         const Value &to_red, const Value &to_green, const Value &to_blue)
{
    const Value d0 = red - to_red;
    const Value d1 = green - to_green;
    const Value d2 = blue - to_blue;
    return d0 * d0 + d1 * d1 + d2 * d2;
}

inline double squared_distance(const ColorPoint &a, const ColorPoint &b)
{
    return squared_difference(a[0], a[1], a[2], b[0], b[1], b[2]);
}

inline double squared_distance(const ColorSamples &samples, std::size_t i, const ColorPoint &centre)
{
    return squared_difference(samples.red[i], samples.green[i], samples.blue[i], centre[0],
                              centre[1], centre[2]);
}

#endif // COLOR_DISTANCE_H
