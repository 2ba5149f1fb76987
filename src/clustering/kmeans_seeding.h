#ifndef KMEANS_SEEDING_H
#define KMEANS_SEEDING_H

#include "clustering/kmeans_types.h"

#include <array>
#include <cstddef>
#include <random>
#include <vector>

// The candidates greedy k-means++ draws for each centre after the first.
int seeding_candidates(int n_clusters);

// How many numbers one seeding takes from the engine: always the same for a number of clusters,
// which lets each run start from its own place in one stream.
int seeding_draws(int n_clusters);

// Greedy k-means++: the first centre is a sample drawn by count; each next one is the best of a
// few candidates drawn with probability proportional to count times squared distance to the
// nearest centre so far, the best being the one that leaves the least total squared distance.
// The work arrays are allocated once, for as many seedings of the same samples as wanted.
class KMeansSeeding
{
public:
    KMeansSeeding() = default;
    explicit KMeansSeeding(const ColorSamples &samples);

    // Sizes the work arrays for other samples, in the memory they already have where it is
    // large enough.
    void prepare(const ColorSamples &samples);

    std::vector<ColorPoint> centres(int n_clusters, std::mt19937_64 &engine);

private:
    ColorPoint point(std::size_t i) const;
    std::size_t best_of(const std::vector<std::size_t> &candidates) const;
    void take(std::size_t centre);
    std::array<float, 3> float_color(std::size_t i) const;
    std::size_t block_size(std::size_t block) const;
    double mass(std::size_t i) const;
    std::size_t draw(std::mt19937_64 &engine) const;

    const ColorSamples *samples = nullptr;
    std::vector<float> red; // the samples' colours in single precision, where they are exact
    std::vector<float> green;
    std::vector<float> blue;
    std::vector<float> closest; // each sample's squared distance to the nearest centre so far
    std::vector<double> block_masses; // the masses (count times closest) of each block of samples
    double total_mass = 0.0;
};

#endif // KMEANS_SEEDING_H
