#ifndef CLUSTERING_KMEANS_TYPES_H
#define CLUSTERING_KMEANS_TYPES_H

// The types that everything in the clustering builds on: what goes in, what comes out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using ColorPoint = std::array<double, 3>;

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

    void add(int red_value, int green_value, int blue_value, std::uint32_t count)
    {
        red.push_back(red_value);
        green.push_back(green_value);
        blue.push_back(blue_value);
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

struct KMeansResult
{
    std::vector<ColorPoint> centres;
    std::vector<int> labels; // one per sample: the number of its nearest centre
    double inertia = 0.0; // weighted sum of squared distances to the centres, of the best run
    int iterations = 0; // Lloyd iterations of all runs together
};

#endif // CLUSTERING_KMEANS_TYPES_H
