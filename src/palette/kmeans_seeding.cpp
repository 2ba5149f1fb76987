#include "kmeans_seeding.h"

#include "color_samples.h"
#include "vector_clones.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Running totals are kept per block: finding where the total passes a value then takes one
// vectorised pass and a short scan, instead of a chain of dependent additions over every sample.
constexpr std::size_t mass_block = 256;

// A double in [0, 1) made from the engine's raw bits: the standard distributions differ from
// one standard library to the next, and the palette of an image must not.
double unit_interval(std::mt19937_64 &engine)
{
    return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

// The squared distance from each sample to the nearest of its closest centre so far and the
// candidate, into distances (which may be closest itself); returns their sum weighted by count.
VECTOR_CLONES
double nearest_distances(std::size_t n, const double *red, const double *green, const double *blue,
                         const double *counts, const ColorPoint &candidate, const double *closest,
                         double *distances)
{
    double potential = 0.0;
#pragma omp simd reduction(+ : potential)
    for (std::size_t i = 0; i < n; ++i) {
        const double d0 = red[i] - candidate[0];
        const double d1 = green[i] - candidate[1];
        const double d2 = blue[i] - candidate[2];
        const double to_candidate = d0 * d0 + d1 * d1 + d2 * d2;
        const double distance = to_candidate < closest[i] ? to_candidate : closest[i];
        distances[i] = distance;
        potential += counts[i] * distance;
    }
    return potential;
}

VECTOR_CLONES
double weighted_sum(std::size_t begin, std::size_t end, const double *counts, const double *values)
{
    double sum = 0.0;
#pragma omp simd reduction(+ : sum)
    for (std::size_t i = begin; i < end; ++i)
        sum += counts[i] * values[i];
    return sum;
}

} // namespace

int seeding_candidates(int n_clusters)
{
    return 2 + static_cast<int>(std::log(n_clusters));
}

int seeding_draws(int n_clusters)
{
    return 1 + (n_clusters - 1) * seeding_candidates(n_clusters);
}

KMeansSeeding::KMeansSeeding(const ColorSamples &samples)
    : samples(samples),
      closest(samples.size()),
      trial(samples.size()),
      best_trial(samples.size()),
      block_masses((samples.size() + mass_block - 1) / mass_block)
{
}

std::vector<ColorPoint> KMeansSeeding::centres(int n_clusters, std::mt19937_64 &engine)
{
    std::vector<ColorPoint> chosen;
    chosen.reserve(n_clusters);
    // The first centre is drawn by count alone.
    std::fill(closest.begin(), closest.end(), 1.0);
    sum_block_masses();
    const std::size_t first = draw(engine);
    chosen.push_back(point(first));
    std::fill(closest.begin(), closest.end(), std::numeric_limits<double>::infinity());
    potential_with(first, closest);

    std::vector<std::size_t> candidates(seeding_candidates(n_clusters));
    while (static_cast<int>(chosen.size()) < n_clusters) {
        sum_block_masses();
        for (std::size_t &candidate : candidates)
            candidate = draw(engine);
        chosen.push_back(point(best_of(candidates)));
    }
    return chosen;
}

ColorPoint KMeansSeeding::point(std::size_t i) const
{
    return { samples.red[i], samples.green[i], samples.blue[i] };
}

// The candidate that leaves the least weighted squared distance; the first on a tie. Its
// distances become the closest ones.
std::size_t KMeansSeeding::best_of(const std::vector<std::size_t> &candidates)
{
    double best_potential = std::numeric_limits<double>::infinity();
    std::size_t best_candidate = candidates.front();
    for (const std::size_t candidate : candidates) {
        const double potential = potential_with(candidate, trial);
        if (potential < best_potential) {
            best_potential = potential;
            best_candidate = candidate;
            best_trial.swap(trial);
        }
    }
    closest.swap(best_trial);
    return best_candidate;
}

// Each sample's squared distance to the nearest of the chosen centres and the candidate, into
// distances; returns their sum weighted by count.
double KMeansSeeding::potential_with(std::size_t candidate, std::vector<double> &distances) const
{
    return nearest_distances(samples.size(), samples.red.data(), samples.green.data(),
                             samples.blue.data(), samples.counts.data(), point(candidate),
                             closest.data(), distances.data());
}

double KMeansSeeding::mass(std::size_t i) const
{
    return samples.counts[i] * closest[i];
}

void KMeansSeeding::sum_block_masses()
{
    for (std::size_t block = 0; block < block_masses.size(); ++block) {
        const std::size_t end = std::min(samples.size(), (block + 1) * mass_block);
        block_masses[block] =
                weighted_sum(block * mass_block, end, samples.counts.data(), closest.data());
    }
    total_mass = 0.0;
    for (const double block_mass : block_masses)
        total_mass += block_mass;
}

// A sample drawn with probability proportional to its mass: the first whose running total
// exceeds a uniform fraction of the whole, so that samples without mass are never drawn; the
// last sample when rounding or a zero total leaves nothing to exceed.
std::size_t KMeansSeeding::draw(std::mt19937_64 &engine) const
{
    const double target = unit_interval(engine) * total_mass;
    double running = 0.0;
    for (std::size_t block = 0; block < block_masses.size(); ++block) {
        if (running + block_masses[block] <= target) {
            running += block_masses[block];
            continue;
        }
        const std::size_t end = std::min(samples.size(), (block + 1) * mass_block);
        for (std::size_t i = block * mass_block; i < end; ++i) {
            running += mass(i);
            if (running > target)
                return i;
        }
    }
    return samples.size() - 1;
}

std::vector<ColorPoint> seed_centres(const ColorSamples &samples, int n_clusters,
                                     std::mt19937_64 &engine)
{
    return KMeansSeeding(samples).centres(n_clusters, engine);
}
