#ifndef BOUNDED_LLOYD_H
#define BOUNDED_LLOYD_H

#include "clustering/kmeans_types.h"
#include "lloyd_kernels.h"

#include <array>
#include <cstdint>
#include <vector>

// Hamerly's algorithm: each sample keeps an upper bound on the distance to its own centre and a
// lower bound on the distance to every other; while the first stays below the second, or below
// half the distance from its centre to the nearest other centre, its label cannot change.
// Bounds and measurements are in single precision with margins that keep them true; where two
// centres come too close to call in single precision, the sample is measured in double, as
// plain iterations measure it.
//
// Lloyd iterations from the given centres: assign each sample to its nearest centre (the lowest
// number on a tie), give a cluster left empty the sample farthest from its centre, move each
// centre to its cluster's weighted mean; until no label changes, the centres' total squared
// movement is at most tolerance, or max_iterations; then a last assignment to the final centres.
// The result is that of plain iterations, label for label and bit for bit. The work arrays are
// allocated once, for as many runs over the same samples as wanted.
class BoundedLloyd
{
public:
    BoundedLloyd() = default;
    BoundedLloyd(const ColorSamples &samples, std::size_t n_clusters);

    // Sizes the work arrays for other samples, in the memory they already have where it is
    // large enough: a new call need not fault in fresh pages for every array.
    void prepare(const ColorSamples &samples, std::size_t n_clusters);

    KMeansResult run(const std::vector<ColorPoint> &initial_centres, int max_iterations,
                     double tolerance);
    // The labels of the last run, which run() leaves out of its result: a run that does not win
    // need not allocate them.
    void copy_labels(std::vector<int> &to) const;

private:
    bool assign_all();
    void sum_clusters();
    bool assign_bounded();
    bool rescan_listed(std::size_t count);
    int exact_nearest_centre(std::size_t i) const;
    void move_sample(std::size_t i, int cluster);
    std::int64_t mass(std::size_t cluster) const;
    void relocate_empty_clusters();
    double move_centres();
    void store_centres();
    void update_tables();

    static constexpr std::size_t interleaved_sums = 4;
    // Count times red, green and blue, and count: of one sample, or added up over a cluster.
    using ClusterSum = std::array<std::int64_t, 4>;

    const ColorSamples *samples = nullptr;
    std::size_t n_clusters = 0;
    std::vector<float> red; // the samples in single precision, where they are exact
    std::vector<float> green;
    std::vector<float> blue;
    std::vector<std::int32_t> labels;
    std::vector<float> upper; // bounds the distance to the sample's own centre from above
    std::vector<float> lower; // and the distance to every other centre from below
    std::vector<std::uint8_t> unsettled;
    std::vector<ColorPoint> centres;
    std::vector<float> centre_red; // the centres again, in single precision
    std::vector<float> centre_green;
    std::vector<float> centre_blue;
    ClusterTables tables;
    std::vector<ClusterSum> weighted; // by sample
    std::vector<ClusterSum> sums; // by cluster
    std::vector<ClusterSum> partial_sums; // by set and cluster
    std::vector<double> movement;
    std::vector<double> others_movement;
    std::vector<std::uint32_t> rescan_list; // the first entries: the samples to measure in full
    std::vector<std::uint32_t> change_list; // the listed samples that may change cluster
    std::vector<std::int32_t> nearest; // for each listed sample
    std::vector<float> nearest_upper;
    std::vector<float> others_lower;
    std::vector<double> relocation_distances;
};

#endif // BOUNDED_LLOYD_H
