#include "kmeans_seeding.h"

#include "color_distance.h"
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

// Candidates are weighed four at a time, in one pass that reads each sample once for all four
// and writes nothing; the winner's distances are then stored by one more pass.
constexpr std::size_t weighed_together = 4;
using Candidates = std::array<std::array<float, 3>, weighed_together>;

float squared_distance_to(const std::array<float, 3> &centre, float red, float green, float blue)
{
    return squared_difference(red, green, blue, centre[0], centre[1], centre[2]);
}

// For each candidate, the sum over the samples of count times squared distance to the nearest of
// the candidate and the closest centre so far. Centres are samples, so every squared distance is
// a whole number below 2^18, exact in single precision, and every sum is exact in a double,
// whatever order it is added in.
VECTOR_CLONES
std::array<double, weighed_together>
potentials(std::size_t n, const float *__restrict red, const float *__restrict green,
           const float *__restrict blue, const double *__restrict counts,
           const float *__restrict closest, const Candidates &candidates)
{
    double mass0 = 0.0, mass1 = 0.0, mass2 = 0.0, mass3 = 0.0;
#pragma omp simd reduction(+ : mass0, mass1, mass2, mass3)
    for (std::size_t i = 0; i < n; ++i) {
        const float r = red[i], g = green[i], b = blue[i], nearest = closest[i];
        const auto mass = [&](const std::array<float, 3> &candidate) {
            const float distance = squared_distance_to(candidate, r, g, b);
            return counts[i] * double(distance < nearest ? distance : nearest);
        };
        mass0 += mass(candidates[0]);
        mass1 += mass(candidates[1]);
        mass2 += mass(candidates[2]);
        mass3 += mass(candidates[3]);
    }
    return { mass0, mass1, mass2, mass3 };
}

// Takes a new centre: where it is nearer than a sample's nearest centre so far, closest takes
// its squared distance; each block of samples gets the sum of its counts times their closest
// squared distances.
VECTOR_CLONES
void take_centre(std::size_t n, const float *__restrict red, const float *__restrict green,
                 const float *__restrict blue, const double *__restrict counts,
                 const std::array<float, 3> centre, float *__restrict closest,
                 double *__restrict block_masses)
{
    for (std::size_t first = 0, block = 0; first < n; first += mass_block, ++block) {
        const std::size_t end = std::min(n, first + mass_block);
        double mass = 0.0;
#pragma omp simd reduction(+ : mass)
        for (std::size_t i = first; i < end; ++i) {
            const float distance = squared_distance_to(centre, red[i], green[i], blue[i]);
            closest[i] = distance < closest[i] ? distance : closest[i];
            mass += counts[i] * double(closest[i]);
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
{
    prepare(samples);
}

void KMeansSeeding::prepare(const ColorSamples &new_samples)
{
    samples = &new_samples;
    const std::size_t n = new_samples.size();
    red.assign(new_samples.red.begin(), new_samples.red.end());
    green.assign(new_samples.green.begin(), new_samples.green.end());
    blue.assign(new_samples.blue.begin(), new_samples.blue.end());
    closest.assign(n, 0.0f);
    block_masses.assign((n + mass_block - 1) / mass_block, 0.0);
}

std::vector<ColorPoint> KMeansSeeding::centres(int n_clusters, std::mt19937_64 &engine)
{
    std::vector<ColorPoint> chosen;
    chosen.reserve(n_clusters);
    // The first centre is drawn by count alone.
    std::fill(closest.begin(), closest.end(), 1.0f);
    for (std::size_t block = 0; block < block_masses.size(); ++block) {
        const auto first = samples->counts.begin() + std::ptrdiff_t(block * mass_block);
        const auto end = first + std::ptrdiff_t(block_size(block));
        block_masses[block] = std::accumulate(first, end, 0.0);
    }
    total_mass = std::accumulate(block_masses.begin(), block_masses.end(), 0.0);
    const std::size_t first = draw(engine);
    chosen.push_back(point(first));
    std::fill(closest.begin(), closest.end(), std::numeric_limits<float>::infinity());
    take(first);

    std::vector<std::size_t> candidates(seeding_candidates(n_clusters));
    while (static_cast<int>(chosen.size()) < n_clusters) {
        for (std::size_t &candidate : candidates)
            candidate = draw(engine);
        const std::size_t best = best_of(candidates);
        take(best);
        chosen.push_back(point(best));
    }
    return chosen;
}

ColorPoint KMeansSeeding::point(std::size_t i) const
{
    return { samples->red[i], samples->green[i], samples->blue[i] };
}

// The candidate that leaves the least weighted squared distance; the first on a tie.
std::size_t KMeansSeeding::best_of(const std::vector<std::size_t> &candidates) const
{
    double best_potential = std::numeric_limits<double>::infinity();
    std::size_t best_candidate = candidates.front();
    for (std::size_t first = 0; first < candidates.size(); first += weighed_together) {
        // A short last group repeats its last candidate, which can't win twice.
        Candidates group;
        for (std::size_t c = 0; c < weighed_together; ++c)
            group[c] = float_color(candidates[std::min(first + c, candidates.size() - 1)]);
        const auto group_potentials =
                potentials(samples->size(), red.data(), green.data(), blue.data(),
                           samples->counts.data(), closest.data(), group);
        for (std::size_t c = 0; c < weighed_together && first + c < candidates.size(); ++c)
            if (group_potentials[c] < best_potential) {
                best_potential = group_potentials[c];
                best_candidate = candidates[first + c];
            }
    }
    return best_candidate;
}

void KMeansSeeding::take(std::size_t centre)
{
    take_centre(samples->size(), red.data(), green.data(), blue.data(), samples->counts.data(),
                float_color(centre), closest.data(), block_masses.data());
    total_mass = std::accumulate(block_masses.begin(), block_masses.end(), 0.0);
}

std::array<float, 3> KMeansSeeding::float_color(std::size_t i) const
{
    return { red[i], green[i], blue[i] };
}

std::size_t KMeansSeeding::block_size(std::size_t block) const
{
    return std::min(mass_block, samples->size() - block * mass_block);
}

double KMeansSeeding::mass(std::size_t i) const
{
    return samples->counts[i] * double(closest[i]);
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
    return samples->size() - 1;
}
