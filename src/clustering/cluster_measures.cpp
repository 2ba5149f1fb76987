/*
 * Reduces weighted colour samples to two figures: a stopping threshold scaled to the data's
 * spread, and the cost of a finished labelling. Both go through one summing helper with a fixed
 * order of additions, because distances to fractional means round and another order could change
 * the last bits.
 */
#include "cluster_measures.h"

#include "color_distance.h"

#include <array>

namespace {

constexpr double convergence_factor = 1e-4;

// Sums of several terms in one pass, each in four running sums, added in the same order
// whatever the vector width of the machine.
template <std::size_t N, typename Terms>
std::array<double, N> stable_sums(std::size_t n, Terms terms)
{
    std::array<std::array<double, 4>, N> partial{};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t lane = 0; lane < 4; ++lane) {
            const std::array<double, N> term = terms(i + lane);
            for (std::size_t q = 0; q < N; ++q)
                partial[q][lane] += term[q];
        }
    // The leftover samples all join the first running sum: with n = 6, samples 4 and 5 follow
    // sample 0 there.
    for (; i < n; ++i) {
        const std::array<double, N> term = terms(i);
        for (std::size_t q = 0; q < N; ++q)
            partial[q][0] += term[q];
    }
    std::array<double, N> sums;
    for (std::size_t q = 0; q < N; ++q)
        sums[q] = (partial[q][0] + partial[q][1]) + (partial[q][2] + partial[q][3]);
    return sums;
}

template <typename Term>
double stable_sum(std::size_t n, Term term)
{
    return stable_sums<1>(n, [&](std::size_t i) { return std::array<double, 1>{ term(i) }; })[0];
}

} // namespace

// Needs a positive total count, or the divisions give NaN. The mean must be complete before the
// second pass measures distances from it. Reds 0 and 2, counted once each with equal green and
// blue, give 1e-4 * 2 / 2 / 3.
double convergence_tolerance(const ColorSamples &samples)
{
    const std::size_t n = samples.size();
    const auto [total, red, green, blue] = stable_sums<4>(n, [&](std::size_t i) {
        const double count = samples.counts[i];
        return std::array<double, 4>{ count, count * samples.red[i], count * samples.green[i],
                                      count * samples.blue[i] };
    });
    const ColorPoint mean{ red / total, green / total, blue / total };
    const double variance_sum = stable_sum(n, [&](std::size_t i) {
        return samples.counts[i] * squared_distance(samples, i, mean);
    });
    return convergence_factor * variance_sum / total / 3.0;
}

double inertia(const ColorSamples &samples, const std::vector<ColorPoint> &centres,
               const std::vector<int> &labels)
{
    // Labels index the centres unchecked, so each must lie below their number.
    return stable_sum(samples.size(), [&](std::size_t i) {
        return samples.counts[i] * squared_distance(samples, i, centres[labels[i]]);
    });
}
