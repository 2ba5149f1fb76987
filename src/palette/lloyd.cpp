#include "lloyd.h"

#include "color_samples.h"
#include "vector_clones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double convergence_factor = 1e-4;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Bounds are sums of rounded square roots: a sample is skipped only when its bounds clear each
// other by more than their rounding could ever amount to, so a skip never changes a label.
constexpr double bound_margin = 1e-8;

// Four running sums, added in the same order whatever the vector width of the machine.
template <typename Term>
double stable_sum(std::size_t n, Term term)
{
    double partial[4] = {};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t lane = 0; lane < 4; ++lane)
            partial[lane] += term(i + lane);
    for (; i < n; ++i)
        partial[0] += term(i);
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

double squared_distance(const ColorPoint &a, const ColorPoint &b)
{
    const double d0 = a[0] - b[0];
    const double d1 = a[1] - b[1];
    const double d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

double squared_distance(const ColorSamples &samples, std::size_t i, const ColorPoint &centre)
{
    const double d0 = samples.red[i] - centre[0];
    const double d1 = samples.green[i] - centre[1];
    const double d2 = samples.blue[i] - centre[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// Everything a screening pass reads besides the bounds, per cluster and per sample.
struct ScreeningInput
{
    const ColorSamples &samples;
    const std::int32_t *labels;
    const double *centre_red;
    const double *centre_green;
    const double *centre_blue;
    const double *movement;
    const double *others_movement;
    const double *half_gap;
};

// Widens each sample's bounds by how far the centres moved; where they no longer settle its
// label, measures the distance to its own centre for a tight upper bound, and marks the sample
// if even that does not settle it.
VECTOR_CLONES
void widen_and_screen(const ScreeningInput &input, double *__restrict upper,
                      double *__restrict lower, std::int32_t *__restrict unsettled)
{
    const std::size_t n = input.samples.size();
    const double *__restrict red = input.samples.red.data();
    const double *__restrict green = input.samples.green.data();
    const double *__restrict blue = input.samples.blue.data();
    const std::int32_t *__restrict labels = input.labels;
    const double *__restrict centre_red = input.centre_red;
    const double *__restrict centre_green = input.centre_green;
    const double *__restrict centre_blue = input.centre_blue;
    const double *__restrict movement = input.movement;
    const double *__restrict others_movement = input.others_movement;
    const double *__restrict half_gap = input.half_gap;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t own = labels[i];
        const double widened_lower = lower[i] - others_movement[own];
        const double bound = std::max(half_gap[own], widened_lower) - bound_margin;
        const double widened_upper = upper[i] + movement[own];
        const double d0 = red[i] - centre_red[own];
        const double d1 = green[i] - centre_green[own];
        const double d2 = blue[i] - centre_blue[own];
        const double tight_upper = std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
        const double new_upper = widened_upper < bound ? widened_upper : tight_upper;
        upper[i] = new_upper;
        lower[i] = widened_lower;
        unsettled[i] = new_upper >= bound;
    }
}

// Samples are measured in chunks small enough to stay in the first-level cache, one centre at a
// time across the chunk, so that the loop over samples vectorises whatever the number of centres.
constexpr std::size_t rescan_chunk = 64;

// For each listed sample, the nearest of the centres (the lowest number on a tie) and the
// squared distances to the nearest and to the second nearest.
VECTOR_CLONES
void nearest_centres(std::size_t count, const std::uint32_t *__restrict indices,
                     const ColorSamples &samples, const double *__restrict centre_red,
                     const double *__restrict centre_green, const double *__restrict centre_blue,
                     std::size_t n_centres, std::int32_t *__restrict nearest,
                     double *__restrict nearest_distance, double *__restrict second_distance)
{
    for (std::size_t first = 0; first < count; first += rescan_chunk) {
        const std::size_t size = std::min(rescan_chunk, count - first);
        double red[rescan_chunk], green[rescan_chunk], blue[rescan_chunk];
        double best[rescan_chunk], second[rescan_chunk];
        std::int32_t best_centre[rescan_chunk];
        for (std::size_t j = 0; j < size; ++j) {
            const std::uint32_t i = indices[first + j];
            red[j] = samples.red[i];
            green[j] = samples.green[i];
            blue[j] = samples.blue[i];
            best[j] = infinity;
            second[j] = infinity;
            best_centre[j] = 0;
        }
        for (std::size_t k = 0; k < n_centres; ++k) {
            const double r = centre_red[k], g = centre_green[k], b = centre_blue[k];
            for (std::size_t j = 0; j < size; ++j) {
                const double d0 = red[j] - r;
                const double d1 = green[j] - g;
                const double d2 = blue[j] - b;
                const double distance = d0 * d0 + d1 * d1 + d2 * d2;
                const bool closer = distance < best[j];
                second[j] = closer ? best[j] : (distance < second[j] ? distance : second[j]);
                best_centre[j] = closer ? std::int32_t(k) : best_centre[j];
                best[j] = closer ? distance : best[j];
            }
        }
        for (std::size_t j = 0; j < size; ++j) {
            nearest[first + j] = best_centre[j];
            nearest_distance[first + j] = best[j];
            second_distance[first + j] = second[j];
        }
    }
}

} // namespace

// Hamerly's algorithm: each sample keeps an upper bound on the distance to its own centre and a
// lower bound on the distance to every other; while the first stays below the second, or below
// half the distance from its centre to the nearest other centre, its label cannot change.
class BoundedLloyd
{
public:
    // Every array is allocated here, once for all the runs that follow.
    BoundedLloyd(const ColorSamples &samples, std::size_t n_clusters)
        : samples(samples),
          n_clusters(n_clusters),
          centre_red(n_clusters),
          centre_green(n_clusters),
          centre_blue(n_clusters),
          labels(samples.size()),
          upper(samples.size()),
          lower(samples.size()),
          unsettled(samples.size()),
          sums(n_clusters),
          masses(n_clusters),
          movement(n_clusters),
          others_movement(n_clusters),
          half_gap(n_clusters),
          rescan_list(samples.size()),
          nearest(samples.size()),
          nearest_distance(samples.size()),
          second_distance(samples.size()),
          relocation_distances(samples.size())
    {
    }

    KMeansResult run(const std::vector<ColorPoint> &initial_centres, int max_iterations,
                     double tolerance)
    {
        start_from(initial_centres);
        KMeansResult result;
        for (int iteration = 0; iteration < max_iterations; ++iteration) {
            const bool labels_changed = iteration == 0 ? assign_all() : assign_bounded();
            relocate_empty_clusters();
            ++result.iterations;
            const double shift = move_centres();
            if (!labels_changed || shift <= tolerance)
                break;
        }
        // The centres moved after the last assignment: every label must name its nearest one.
        assign_bounded();
        result.inertia = inertia(samples, centres, labels);
        result.centres = centres;
        result.labels = labels;
        return result;
    }

private:
    void start_from(const std::vector<ColorPoint> &initial_centres)
    {
        centres = initial_centres;
        store_centres();
        std::fill(labels.begin(), labels.end(), -1);
        std::fill(sums.begin(), sums.end(), ColorPoint{});
        std::fill(masses.begin(), masses.end(), 0.0);
    }

    bool assign_all()
    {
        for (std::size_t i = 0; i < samples.size(); ++i)
            rescan_list[i] = std::uint32_t(i);
        return rescan_listed(samples.size());
    }

    bool assign_bounded()
    {
        update_half_gaps();
        const ScreeningInput input{ samples,
                                    labels.data(),
                                    centre_red.data(),
                                    centre_green.data(),
                                    centre_blue.data(),
                                    movement.data(),
                                    others_movement.data(),
                                    half_gap.data() };
        widen_and_screen(input, upper.data(), lower.data(), unsettled.data());
        // The list is filled without a branch: it has room for every sample.
        std::size_t listed = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            rescan_list[listed] = std::uint32_t(i);
            listed += std::size_t(unsettled[i]);
        }
        return rescan_listed(listed);
    }

    // Measures every centre for the listed samples: the nearest becomes a sample's label, and
    // the two nearest distances its bounds. Tells whether any label changed.
    bool rescan_listed(std::size_t count)
    {
        nearest_centres(count, rescan_list.data(), samples, centre_red.data(), centre_green.data(),
                        centre_blue.data(), n_clusters, nearest.data(), nearest_distance.data(),
                        second_distance.data());
        bool changed = false;
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t i = rescan_list[j];
            upper[i] = std::sqrt(nearest_distance[j]);
            lower[i] = std::sqrt(second_distance[j]);
            if (labels[i] != nearest[j]) {
                move_sample(i, nearest[j]);
                changed = true;
            }
        }
        return changed;
    }

    // Sums stay exact (whole numbers), so keeping them up to date as samples move gives the
    // same sums as adding every cluster up afresh.
    void move_sample(std::size_t i, int cluster)
    {
        if (labels[i] >= 0)
            add_to_cluster(i, labels[i], -1.0);
        add_to_cluster(i, cluster, 1.0);
        labels[i] = cluster;
    }

    void add_to_cluster(std::size_t i, int cluster, double sign)
    {
        const double count = sign * samples.counts[i];
        sums[cluster][0] += count * samples.red[i];
        sums[cluster][1] += count * samples.green[i];
        sums[cluster][2] += count * samples.blue[i];
        masses[cluster] += count;
    }

    // A cluster left without samples takes the sample farthest from its own centre, so that no
    // centre is wasted while the data has colours to spare. The moved sample's bounds no longer
    // hold and are reset.
    void relocate_empty_clusters()
    {
        bool measured = false;
        for (std::size_t empty = 0; empty < n_clusters; ++empty) {
            if (masses[empty] > 0.0)
                continue;
            if (!measured) {
                for (std::size_t i = 0; i < samples.size(); ++i)
                    relocation_distances[i] = squared_distance(samples, i, centres[labels[i]]);
                measured = true;
            }
            const auto farthest =
                    std::max_element(relocation_distances.begin(), relocation_distances.end());
            if (*farthest <= 0.0)
                return; // every sample sits on its centre: nothing to spare
            const auto i = static_cast<std::size_t>(farthest - relocation_distances.begin());
            move_sample(i, int(empty));
            upper[i] = infinity;
            lower[i] = 0.0;
            *farthest = 0.0; // a sample moves only once
        }
    }

    // Moves each centre to its cluster's mean; returns the total squared movement.
    double move_centres()
    {
        double shift = 0.0;
        for (std::size_t k = 0; k < n_clusters; ++k) {
            ColorPoint mean = centres[k];
            if (masses[k] > 0.0)
                for (int channel = 0; channel < 3; ++channel)
                    mean[channel] = sums[k][channel] / masses[k];
            const double squared_movement = squared_distance(centres[k], mean);
            shift += squared_movement;
            movement[k] = std::sqrt(squared_movement);
            centres[k] = mean;
        }
        store_centres();
        // The lower bounds shrink by the farthest any other centre went: the largest movement,
        // or for the cluster that made it, the second largest.
        for (std::size_t k = 0; k < n_clusters; ++k) {
            others_movement[k] = 0.0;
            for (std::size_t other = 0; other < n_clusters; ++other)
                if (other != k)
                    others_movement[k] = std::max(others_movement[k], movement[other]);
        }
        return shift;
    }

    void store_centres()
    {
        for (std::size_t k = 0; k < n_clusters; ++k) {
            centre_red[k] = centres[k][0];
            centre_green[k] = centres[k][1];
            centre_blue[k] = centres[k][2];
        }
    }

    void update_half_gaps()
    {
        for (std::size_t k = 0; k < n_clusters; ++k) {
            double nearest = infinity;
            for (std::size_t other = 0; other < n_clusters; ++other)
                if (other != k)
                    nearest = std::min(nearest, squared_distance(centres[k], centres[other]));
            half_gap[k] = std::sqrt(nearest) / 2.0;
        }
    }

    const ColorSamples &samples;
    const std::size_t n_clusters;
    std::vector<ColorPoint> centres;
    std::vector<double> centre_red; // the centres again, one array per component
    std::vector<double> centre_green;
    std::vector<double> centre_blue;
    std::vector<std::int32_t> labels;
    std::vector<double> upper;
    std::vector<double> lower;
    std::vector<std::int32_t> unsettled;
    std::vector<ColorPoint> sums;
    std::vector<double> masses;
    std::vector<double> movement;
    std::vector<double> others_movement;
    std::vector<double> half_gap;
    std::vector<std::uint32_t>
            rescan_list; // the first entries: the samples whose bounds settle nothing
    std::vector<std::int32_t> nearest; // for each listed sample
    std::vector<double> nearest_distance;
    std::vector<double> second_distance;
    std::vector<double> relocation_distances;
};

LloydIterations::LloydIterations(const ColorSamples &samples, std::size_t n_clusters)
    : bounded(std::make_unique<BoundedLloyd>(samples, n_clusters))
{
}

LloydIterations::~LloydIterations() = default;

KMeansResult LloydIterations::run(const std::vector<ColorPoint> &initial_centres,
                                  int max_iterations, double tolerance)
{
    return bounded->run(initial_centres, max_iterations, tolerance);
}

KMeansResult lloyd(const ColorSamples &samples, const std::vector<ColorPoint> &initial_centres,
                   int max_iterations, double tolerance)
{
    return LloydIterations(samples, initial_centres.size())
            .run(initial_centres, max_iterations, tolerance);
}

double convergence_tolerance(const ColorSamples &samples)
{
    const std::size_t n = samples.size();
    const double total = stable_sum(n, [&](std::size_t i) { return samples.counts[i]; });
    ColorPoint mean{};
    mean[0] = stable_sum(n, [&](std::size_t i) { return samples.counts[i] * samples.red[i]; });
    mean[1] = stable_sum(n, [&](std::size_t i) { return samples.counts[i] * samples.green[i]; });
    mean[2] = stable_sum(n, [&](std::size_t i) { return samples.counts[i] * samples.blue[i]; });
    for (double &component : mean)
        component /= total;
    const double variance_sum = stable_sum(n, [&](std::size_t i) {
        return samples.counts[i] * squared_distance(samples, i, mean);
    });
    return convergence_factor * variance_sum / total / 3.0;
}

double inertia(const ColorSamples &samples, const std::vector<ColorPoint> &centres,
               const std::vector<int> &labels)
{
    return stable_sum(samples.size(), [&](std::size_t i) {
        return samples.counts[i] * squared_distance(samples, i, centres[labels[i]]);
    });
}
