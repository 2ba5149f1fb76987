#ifndef KMEANS_H
#define KMEANS_H

#include <array>
#include <cstdint>
#include <vector>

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
    std::vector<int> labels; // one per point: the number of its nearest centre
    double inertia = 0.0; // weighted sum of squared distances to the centres, of the best run
    int iterations = 0; // Lloyd iterations of all runs together
};

// Weighted k-means in RGB space: points[i] stands for weights[i] identical samples, so that
// clustering each distinct colour once gives the result of clustering every pixel.
// Greedy k-means++ seeding, Lloyd iterations, and the best of settings.n_init runs, all drawn
// from one engine seeded with settings.seed: equal input gives equal output on every platform.
// Throws std::invalid_argument when the weights add up to fewer samples than clusters.
KMeansResult kmeans(const std::vector<ColorPoint> &points, const std::vector<double> &weights,
                    const KMeansSettings &settings);

#endif // KMEANS_H
