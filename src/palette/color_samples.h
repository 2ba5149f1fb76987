#ifndef COLOR_SAMPLES_H
#define COLOR_SAMPLES_H

#include "rgb_color.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Distinct 8-bit colours, each with the number of samples (pixels) it stands for, held as one
// array per component so that the distance loops vectorise. Every value is a whole number and
// the counts add up to at most max_total_count, so every weighted sum of colours or squared
// distances between them is exact in a double, whatever order it is added in: the clustering
// may split and reorder its sums without changing a single bit of its result.
struct ColorSamples
{
    static constexpr double max_total_count = 4294967296.0; // 2^32

    std::vector<double> red;
    std::vector<double> green;
    std::vector<double> blue;
    std::vector<double> counts;

    void add(const RgbColor &color, std::uint32_t count)
    {
        red.push_back(color.red);
        green.push_back(color.green);
        blue.push_back(color.blue);
        counts.push_back(count);
    }

    void resize(std::size_t n)
    {
        red.resize(n);
        green.resize(n);
        blue.resize(n);
        counts.resize(n);
    }

    std::size_t size() const { return counts.size(); }
};

#endif // COLOR_SAMPLES_H
