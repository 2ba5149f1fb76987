#ifndef CLUSTERING_KMEANS_H
#define CLUSTERING_KMEANS_H

#include "clustering/kmeans_types.h"

#include <cstdint>

// What a caller chooses; the clustering has no opinion on the first three.
struct KMeansSettings
{
    int n_clusters = 0;
    int n_init = 0;
    std::uint64_t seed = 0;
    int max_iterations = 300;
    // The most threads the runs share out among; 0: one a core. A caller that clusters several
    // pictures at once, a thread each, gives 1.
    unsigned max_threads = 0;
};

// Weighted k-means of colours: each sample stands for its count of identical pixels, so that
// clustering each distinct colour once gives the result of clustering every pixel.
// Greedy k-means++ seeding, Lloyd iterations, and the best of settings.n_init runs. Run r draws
// from an engine seeded with settings.seed and advanced past the draws of runs 0 to r - 1, so
// the runs may go in parallel and equal input gives equal output on every platform.
// Throws std::invalid_argument when the counts add up to fewer samples than clusters.
KMeansResult kmeans(const ColorSamples &samples, const KMeansSettings &settings);

#endif // CLUSTERING_KMEANS_H
