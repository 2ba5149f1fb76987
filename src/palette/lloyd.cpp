/*
 * Hands Lloyd runs to a BoundedLloyd built for one set of samples and one number of clusters, and
 * computes two figures from the samples, weighted by count: the stopping tolerance and the
 * inertia. Both figures go through one summing helper with a fixed order of additions, because
 * rounding depends on that order.
 */
#include "lloyd.h"

#include "bounded_lloyd.h"
#include "color_distance.h"
#include "color_samples.h"

namespace {

constexpr double convergence_factor = 1e-4;

// Four running sums, added in the same order whatever the vector width of the machine.
template <typename Term>
double stable_sum(std::size_t n, Term term)
{
    // For six terms, 0, 4 and 5 go to the first sum and 1, 2 and 3 to one each.
    double partial[4] = {};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t lane = 0; lane < 4; ++lane)
            partial[lane] += term(i + lane);
    for (; i < n; ++i)
        partial[0] += term(i);
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

} // namespace

LloydIterations::LloydIterations(const ColorSamples &samples, std::size_t n_clusters)
    : bounded(std::make_unique<BoundedLloyd>(samples, n_clusters))
{
}

// Defined here, where BoundedLloyd is a complete type, as deleting it through the smart pointer
// requires.
LloydIterations::~LloydIterations() = default;

KMeansResult LloydIterations::run(const std::vector<ColorPoint> &initial_centres,
                                  int max_iterations, double tolerance)
{
    // The null pointer stands for a run without an initial assignment.
    return bounded->run(initial_centres, nullptr, max_iterations, tolerance);
}

KMeansResult LloydIterations::run(const std::vector<ColorPoint> &initial_centres,
                                  const InitialAssignment &assignment, int max_iterations,
                                  double tolerance)
{
    return bounded->run(initial_centres, &assignment, max_iterations, tolerance);
}

KMeansResult lloyd(const ColorSamples &samples, const std::vector<ColorPoint> &initial_centres,
                   int max_iterations, double tolerance)
{
    return LloydIterations(samples, initial_centres.size())
            .run(initial_centres, max_iterations, tolerance);
}

// The counts must add up to more than zero, since both the mean and the variance are divided by
// their total.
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
    // Channel variances of 100, 200 and 300 average 200 and give a tolerance of 0.02.
    return convergence_factor * variance_sum / total / 3.0;
}

// Needs a label for every sample, each a valid index into centres; neither is checked.
double inertia(const ColorSamples &samples, const std::vector<ColorPoint> &centres,
               const std::vector<int> &labels)
{
    return stable_sum(samples.size(), [&](std::size_t i) {
        return samples.counts[i] * squared_distance(samples, i, centres[labels[i]]);
    });
}
