#ifndef KMEANS_SEEDING_H
#define KMEANS_SEEDING_H

#include "kmeans.h"

#include <random>

// The candidates greedy k-means++ draws for each centre after the first.
int seeding_candidates(int n_clusters);

// How many numbers one seeding takes from the engine: always the same for a number of clusters,
// which lets each run start from its own place in one stream.
int seeding_draws(int n_clusters);

// Greedy k-means++: the first centre is a sample drawn by count; each next one is the best of a
// few candidates drawn with probability proportional to count times squared distance to the
// nearest centre so far, the best being the one that leaves the least total squared distance.
std::vector<ColorPoint> seed_centres(const ColorSamples &samples, int n_clusters,
                                     std::mt19937_64 &engine);

#endif // KMEANS_SEEDING_H
