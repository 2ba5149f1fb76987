/*
 * Clusters weighted three-component points: it checks the arguments, derives a stopping threshold
 * from the spread of the data, then runs a seeded clustering n_init times and keeps the run of
 * least inertia. A run picks its starting centres, then alternates labelling the points and
 * averaging the clusters until the labels settle, the centres barely move or the iteration limit
 * is reached. One random engine passes through the runs in turn, so each run starts where the one
 * before left it. The clustering object keeps references and the threshold, while whatever changes
 * during a run lives in that run's locals.
 */
#include "kmeans.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>

namespace {

constexpr double convergence_factor = 1e-4;

double squared_distance(const ColorPoint &a, const ColorPoint &b)
{
    const double d0 = a[0] - b[0];
    const double d1 = a[1] - b[1];
    const double d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// A double in [0, 1) made from the engine's raw bits: the standard distributions differ from
// one standard library to the next, and the palette of an image must not.
double unit_interval(std::mt19937_64 &engine)
{
    // Dropping 11 of the 64 bits leaves 53, as many as a double's significand holds: the
    // conversion is exact and the largest result is 1 - 2^-53, never 1.
    return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

// The first index whose cumulative mass exceeds target, so that points without mass are never
// drawn; the last index when rounding or a zero total leaves target at the end.
std::size_t index_of_mass(const std::vector<double> &cumulative_mass, double target)
{
    // Strictly greater matters: for cumulative masses 2, 2, 5 a target of 2 gives index 2 and
    // skips the massless index 1, while 1.9 gives index 0.
    const auto found = std::upper_bound(cumulative_mass.begin(), cumulative_mass.end(), target);
    const auto index = static_cast<std::size_t>(found - cumulative_mass.begin());
    return std::min(index, cumulative_mass.size() - 1);
}

// The stopping threshold on the centres' total squared movement scales with the spread of the
// data, so that it means the same for a dull photo as for a vivid one.
double convergence_tolerance(const std::vector<ColorPoint> &points,
                             const std::vector<double> &weights, double total_weight)
{
    ColorPoint mean{};
    for (std::size_t i = 0; i < points.size(); ++i)
        for (int c = 0; c < 3; ++c)
            mean[c] += weights[i] * points[i][c];
    for (double &component : mean)
        component /= total_weight;

    double variance_sum = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i)
        variance_sum += weights[i] * squared_distance(points[i], mean);
    // The sum over the total is the variance of the three channels together, and a third of it the
    // mean per channel. Channel variances of 300, 600 and 900 average 600, which gives a threshold
    // of 0.06 in squared units.
    return convergence_factor * variance_sum / total_weight / 3.0;
}

class LloydClustering
{
public:
    LloydClustering(const std::vector<ColorPoint> &points, const std::vector<double> &weights,
                    const KMeansSettings &settings, double tolerance)
        : points(points), weights(weights), settings(settings), tolerance(tolerance)
    {
    }

    KMeansResult run(std::mt19937_64 &engine) const
    {
        KMeansResult result;
        result.centres = seed_centres(engine);
        // No cluster has the number -1, so the first assignment reports a change and the first
        // iteration can't end the loop on unchanged labels.
        result.labels.assign(points.size(), -1);
        for (int iteration = 0; iteration < settings.max_iterations; ++iteration) {
            const bool labels_changed = assign_labels(result.centres, result.labels);
            // This may also relabel points to fill empty clusters, so the next assignment compares
            // with the labels as they stand after that.
            std::vector<ColorPoint> moved = updated_centres(result.centres, result.labels);
            ++result.iterations;
            // Measured before the move below overwrites the old centres.
            const double shift = total_shift(result.centres, moved);
            result.centres = std::move(moved);
            if (!labels_changed || shift <= tolerance)
                break;
        }
        // The centres moved after the last assignment: every label must name its nearest one.
        assign_labels(result.centres, result.labels);
        // Taken after the final assignment, so that the figure belongs to the very centres and
        // labels returned.
        result.inertia = inertia(result.centres, result.labels);
        return result;
    }

private:
    // Greedy k-means++: each new centre is the best of a few candidates drawn with probability
    // proportional to weight times squared distance to the nearest centre chosen so far.
    std::vector<ColorPoint> seed_centres(std::mt19937_64 &engine) const
    {
        const std::size_t n = points.size();
        // The natural logarithm, cut to a whole number: 10 clusters give 2 + 2 = 4 candidates, and
        // a single cluster never gets to draw them.
        const int n_candidates = 2 + static_cast<int>(std::log(settings.n_clusters));
        std::vector<double> cumulative_mass(n);
        // With no centre chosen yet, the first draw goes by weight alone.
        std::partial_sum(weights.begin(), weights.end(), cumulative_mass.begin());

        std::vector<ColorPoint> centres;
        centres.reserve(settings.n_clusters);
        centres.push_back(points[draw(cumulative_mass, engine)]);

        // Each point's squared distance to its nearest chosen centre. A point that is itself a
        // centre has 0, hence no mass, and isn't drawn again while another point still has some.
        std::vector<double> closest(n);
        for (std::size_t i = 0; i < n; ++i)
            closest[i] = squared_distance(points[i], centres.front());

        std::vector<std::size_t> candidates(n_candidates);
        std::vector<double> trial(n);
        std::vector<double> best_trial(n);
        while (static_cast<int>(centres.size()) < settings.n_clusters) {
            double running = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                cumulative_mass[i] = running += weights[i] * closest[i];
            // All candidates are drawn from the same masses before one is judged, so the number of
            // engine draws depends only on the number of clusters.
            for (std::size_t &candidate : candidates)
                candidate = draw(cumulative_mass, engine);

            double best_potential = std::numeric_limits<double>::infinity();
            std::size_t best_candidate = candidates.front();
            for (const std::size_t candidate : candidates) {
                double potential = 0.0;
                for (std::size_t i = 0; i < n; ++i) {
                    // What the distance would become if the candidate were chosen: a point at 9
                    // from its nearest centre and 4 from the candidate counts as 4, or 8 with a
                    // weight of 2.
                    trial[i] = std::min(closest[i], squared_distance(points[i], points[candidate]));
                    potential += weights[i] * trial[i];
                }
                // Strictly less, so the earliest candidate wins a tie.
                if (potential < best_potential) {
                    best_potential = potential;
                    best_candidate = candidate;
                    // Keeps the winner's distances without a copy; the next candidate overwrites
                    // all of trial, so its old contents don't matter.
                    best_trial.swap(trial);
                }
            }
            centres.push_back(points[best_candidate]);
            closest.swap(best_trial);
        }
        return centres;
    }

    static std::size_t draw(const std::vector<double> &cumulative_mass, std::mt19937_64 &engine)
    {
        return index_of_mass(cumulative_mass, unit_interval(engine) * cumulative_mass.back());
    }

    // Gives each point the number of its nearest centre, the lowest number on a tie; tells
    // whether any label changed.
    bool assign_labels(const std::vector<ColorPoint> &centres, std::vector<int> &labels) const
    {
        bool changed = false;
        for (std::size_t i = 0; i < points.size(); ++i) {
            int nearest = 0;
            double nearest_distance = squared_distance(points[i], centres[0]);
            for (int k = 1; k < static_cast<int>(centres.size()); ++k) {
                const double distance = squared_distance(points[i], centres[k]);
                if (distance < nearest_distance) {
                    nearest_distance = distance;
                    nearest = k;
                }
            }
            changed = changed || labels[i] != nearest;
            labels[i] = nearest;
        }
        return changed;
    }

    // The weighted mean of each cluster. A cluster left without points takes the point farthest
    // from its own centre, so that no centre is wasted while the data has colours to spare.
    std::vector<ColorPoint> updated_centres(const std::vector<ColorPoint> &centres,
                                            std::vector<int> &labels) const
    {
        const std::size_t k = centres.size();
        std::vector<ColorPoint> sums(k, ColorPoint{});
        std::vector<double> masses(k, 0.0);
        for (std::size_t i = 0; i < points.size(); ++i)
            add_to_cluster(i, labels[i], sums, masses, 1.0);

        // Must come before the division: moving a point changes the sums and masses of both
        // clusters involved.
        relocate_empty_clusters(centres, labels, sums, masses);

        // Starting from the old centres leaves a cluster that still has no mass where it was,
        // instead of dividing by zero.
        std::vector<ColorPoint> means = centres;
        for (std::size_t c = 0; c < k; ++c)
            if (masses[c] > 0.0)
                for (int channel = 0; channel < 3; ++channel)
                    means[c][channel] = sums[c][channel] / masses[c];
        return means;
    }

    void relocate_empty_clusters(const std::vector<ColorPoint> &centres, std::vector<int> &labels,
                                 std::vector<ColorPoint> &sums, std::vector<double> &masses) const
    {
        std::vector<double> distances;
        for (std::size_t empty = 0; empty < centres.size(); ++empty) {
            if (masses[empty] > 0.0)
                continue;
            // Computed once, at the first empty cluster, so an iteration without any pays nothing
            // for it.
            if (distances.empty()) {
                distances.resize(points.size());
                for (std::size_t i = 0; i < points.size(); ++i)
                    distances[i] = squared_distance(points[i], centres[labels[i]]);
            }
            const auto farthest = std::max_element(distances.begin(), distances.end());
            if (*farthest <= 0.0)
                return; // every point sits on its centre: nothing to spare
            const auto i = static_cast<std::size_t>(farthest - distances.begin());
            // The point leaves its old cluster while labels[i] still names it. A cluster of mass 4
            // that gives up a point of weight 1 keeps 3, and its mean is then taken without that
            // point.
            add_to_cluster(i, labels[i], sums, masses, -1.0);
            add_to_cluster(i, static_cast<int>(empty), sums, masses, 1.0);
            labels[i] = static_cast<int>(empty);
            *farthest = 0.0; // a point moves only once
        }
    }

    void add_to_cluster(std::size_t i, int cluster, std::vector<ColorPoint> &sums,
                        std::vector<double> &masses, double sign) const
    {
        const double weight = sign * weights[i];
        for (int channel = 0; channel < 3; ++channel)
            sums[cluster][channel] += weight * points[i][channel];
        masses[cluster] += weight;
    }

    // Pairs the centres by index. The distances stay squared, in the same units as the tolerance.
    static double total_shift(const std::vector<ColorPoint> &before,
                              const std::vector<ColorPoint> &after)
    {
        double shift = 0.0;
        for (std::size_t c = 0; c < before.size(); ++c)
            shift += squared_distance(before[c], after[c]);
        return shift;
    }

    double inertia(const std::vector<ColorPoint> &centres, const std::vector<int> &labels) const
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i)
            sum += weights[i] * squared_distance(points[i], centres[labels[i]]);
        return sum;
    }

    // Held by reference: points, weights and settings must outlive this object.
    const std::vector<ColorPoint> &points;
    const std::vector<double> &weights;
    const KMeansSettings &settings;
    const double tolerance;
};

void check_arguments(const std::vector<ColorPoint> &points, const std::vector<double> &weights,
                     const KMeansSettings &settings, double total_weight)
{
    if (points.size() != weights.size())
        throw std::invalid_argument("k-means needs one weight per point");
    if (settings.n_clusters < 1 || settings.n_init < 1 || settings.max_iterations < 1)
        throw std::invalid_argument("k-means needs at least one cluster, run and iteration");
    // Written as a negation so that NaN is refused too; w <= 0.0 would let it pass.
    if (std::any_of(weights.begin(), weights.end(), [](double w) { return !(w > 0.0); }))
        throw std::invalid_argument("k-means needs positive weights");
    // Weights count as samples: three points weighing 1, 1 and 2 are enough for four clusters but
    // not for five.
    if (total_weight < settings.n_clusters)
        throw std::invalid_argument("k-means needs at least as many samples as clusters");
}

} // namespace

KMeansResult kmeans(const std::vector<ColorPoint> &points, const std::vector<double> &weights,
                    const KMeansSettings &settings)
{
    const double total_weight = std::accumulate(weights.begin(), weights.end(), 0.0);
    // Comes before the tolerance, which divides by the total weight: empty input has a total of 0
    // and is refused here.
    check_arguments(points, weights, settings, total_weight);

    const LloydClustering clustering(points, weights, settings,
                                     convergence_tolerance(points, weights, total_weight));
    // Created once, outside the loop: an engine seeded afresh for each run would repeat the same
    // clustering.
    std::mt19937_64 engine(settings.seed);
    KMeansResult best;
    // Lets the first run with a finite inertia replace the empty result; after that a tie keeps
    // the earlier run.
    best.inertia = std::numeric_limits<double>::infinity();
    int iterations = 0;
    for (int run = 0; run < settings.n_init; ++run) {
        KMeansResult candidate = clustering.run(engine);
        iterations += candidate.iterations;
        if (candidate.inertia < best.inertia)
            best = std::move(candidate);
    }
    // The winner brought its own iteration count along, so the total is written after the loop.
    best.iterations = iterations;
    return best;
}
