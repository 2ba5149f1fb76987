#ifndef BOUNDED_LLOYD_H
#define BOUNDED_LLOYD_H

#include "grouped_samples.h"
#include "kmeans.h"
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
class BoundedLloyd
{
public:
    BoundedLloyd(const ColorSamples &samples, std::size_t n_clusters);

    KMeansResult run(const std::vector<ColorPoint> &initial_centres, int max_iterations,
                     double tolerance);

private:
    void start_from(const std::vector<ColorPoint> &initial_centres);
    bool assign_all();
    void sum_clusters();
    bool assign_bounded();
    bool rescan_listed(std::size_t count);
    int exact_nearest_centre(std::size_t i) const;
    void move_sample(std::size_t i, int cluster);
    void add_to_cluster(std::size_t i, int cluster, double sign);
    void group_samples();
    void find_groups();
    void form_groups();
    void relocate_empty_clusters();
    double move_centres();
    void store_centres();
    void update_screens();

    // How many moves since the last grouping, as a share of the samples, make it worth grouping
    // again: a speed trade only, the result is the same either way.
    static constexpr std::size_t regroup_divisor = 32;
    static constexpr std::size_t interleaved_sums = 4;

    const ColorSamples &samples;
    const std::size_t n_clusters;
    std::vector<float> sample_red; // the samples in single precision, exact, in their own order
    std::vector<float> sample_green;
    std::vector<float> sample_blue;
    GroupedSamples grouped;
    std::vector<std::size_t> groups; // cluster k's slots are groups[k] to groups[k + 1]
    std::vector<std::size_t> group_ends; // while the groups are being formed
    std::vector<ClusterScreen> screens;
    std::size_t moves_since_grouping = 0;
    std::vector<ColorPoint> centres;
    std::vector<float> centre_red; // the centres again, in single precision
    std::vector<float> centre_green;
    std::vector<float> centre_blue;
    std::vector<std::int32_t> labels; // by sample
    std::vector<std::uint32_t> position; // each sample's slot
    std::vector<std::uint8_t> unsettled; // by slot
    std::vector<ColorPoint> sums;
    std::vector<double> masses;
    std::vector<std::size_t> members; // how many samples each cluster has
    std::vector<std::array<double, 4>> partial_sums; // colour sums and mass, by set and cluster
    std::vector<std::size_t> partial_members;
    std::vector<double> movement;
    std::vector<double> others_movement;
    std::vector<std::uint32_t> rescan_list; // the first entries: the slots to measure in full
    std::vector<std::uint32_t> change_list; // the listed slots that may change cluster
    std::vector<std::int32_t> nearest; // for each listed slot
    std::vector<float> nearest_upper;
    std::vector<float> others_lower;
    std::vector<double> relocation_distances;
};

#endif // BOUNDED_LLOYD_H
