#ifndef KMEANS_H
#define KMEANS_H

#include <array>
#include <cstdint>
#include <vector>

struct ColorSamples;

using ColorPoint = std::array<double, 3>;

struct KMeansSettings
{
    int n_clusters = 10;
    int n_init = 10;
    std::uint64_t seed = 42;
    int max_iterations = 300;
};

struct KMeansResult
{
    std::vector<ColorPoint> centres;
    std::vector<int> labels; // one per sample: the number of its nearest centre
    double inertia = 0.0; // weighted sum of squared distances to the centres, of the best run
    int iterations = 0; // Lloyd iterations of all runs together
};

// Weighted k-means of colours: each sample stands for its count of identical pixels, so that
// clustering each distinct colour once gives the result of clustering every pixel.
// Greedy k-means++ seeding, Lloyd iterations, and the best of settings.n_init runs. Run r draws
// from an engine seeded with settings.seed and advanced past the draws of runs 0 to r - 1, so
// the runs may go in parallel and equal input gives equal output on every platform.
// Throws std::invalid_argument when the counts add up to fewer samples than clusters.
KMeansResult kmeans(const ColorSamples &samples, const KMeansSettings &settings);

#endif // KMEANS_H
