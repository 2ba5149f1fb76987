#include "kmeans_seeding.h"

#include "color_samples.h"
#include "vector_clones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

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
// candidate, into distances (which may be closest itself), and their sum weighted by count for
// each block of samples. Centres are samples, so every squared distance is a whole number below
// 2^18, exact in single precision, which takes half the memory and twice the lanes.
VECTOR_CLONES
void nearest_distances(std::size_t n, const float *__restrict red, const float *__restrict green,
                       const float *__restrict blue, const double *__restrict counts,
                       const std::array<float, 3> candidate, const float *closest, float *distances,
                       double *__restrict block_masses)
{
    for (std::size_t first = 0, block = 0; first < n; first += mass_block, ++block) {
        const std::size_t end = std::min(n, first + mass_block);
        double mass = 0.0;
#pragma omp simd reduction(+ : mass)
        for (std::size_t i = first; i < end; ++i) {
            const float d0 = red[i] - candidate[0];
            const float d1 = green[i] - candidate[1];
            const float d2 = blue[i] - candidate[2];
            const float to_candidate = d0 * d0 + d1 * d1 + d2 * d2;
            const float distance = to_candidate < closest[i] ? to_candidate : closest[i];
            distances[i] = distance;
            mass += counts[i] * double(distance);
        }
        block_masses[block] = mass;
    }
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
      red(samples.red.begin(), samples.red.end()),
      green(samples.green.begin(), samples.green.end()),
      blue(samples.blue.begin(), samples.blue.end()),
      closest(samples.size()),
      trial(samples.size()),
      best_trial(samples.size()),
      block_masses((samples.size() + mass_block - 1) / mass_block),
      trial_block_masses(block_masses.size()),
      best_block_masses(block_masses.size())
{
}

std::vector<ColorPoint> KMeansSeeding::centres(int n_clusters, std::mt19937_64 &engine)
{
    std::vector<ColorPoint> chosen;
    chosen.reserve(n_clusters);
    // The first centre is drawn by count alone.
    std::fill(closest.begin(), closest.end(), 1.0f);
    for (std::size_t block = 0; block < block_masses.size(); ++block) {
        const auto first = samples.counts.begin() + std::ptrdiff_t(block * mass_block);
        const auto end = first + std::ptrdiff_t(block_size(block));
        block_masses[block] = std::accumulate(first, end, 0.0);
    }
    total_mass = std::accumulate(block_masses.begin(), block_masses.end(), 0.0);
    const std::size_t first = draw(engine);
    chosen.push_back(point(first));
    std::fill(closest.begin(), closest.end(), std::numeric_limits<float>::infinity());
    total_mass = potential_with(first, closest, block_masses);

    std::vector<std::size_t> candidates(seeding_candidates(n_clusters));
    while (static_cast<int>(chosen.size()) < n_clusters) {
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
        const double potential = potential_with(candidate, trial, trial_block_masses);
        if (potential < best_potential) {
            best_potential = potential;
            best_candidate = candidate;
            best_trial.swap(trial);
            best_block_masses.swap(trial_block_masses);
        }
    }
    closest.swap(best_trial);
    block_masses.swap(best_block_masses);
    total_mass = best_potential;
    return best_candidate;
}

// Each sample's squared distance to the nearest of the chosen centres and the candidate, into
// distances, and their sums weighted by count, by block; returns the whole sum. Every term is a
// whole number and so is every sum: adding by blocks gives exactly the sum in one go.
double KMeansSeeding::potential_with(std::size_t candidate, std::vector<float> &distances,
                                     std::vector<double> &masses) const
{
    const std::array<float, 3> centre{ red[candidate], green[candidate], blue[candidate] };
    nearest_distances(samples.size(), red.data(), green.data(), blue.data(), samples.counts.data(),
                      centre, closest.data(), distances.data(), masses.data());
    return std::accumulate(masses.begin(), masses.end(), 0.0);
}

std::size_t KMeansSeeding::block_size(std::size_t block) const
{
    return std::min(mass_block, samples.size() - block * mass_block);
}

double KMeansSeeding::mass(std::size_t i) const
{
    return samples.counts[i] * double(closest[i]);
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
        const std::size_t end = block * mass_block + block_size(block);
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
