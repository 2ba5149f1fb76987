#ifndef LLOYD_H
#define LLOYD_H

#include "kmeans.h"

#include <cstdint>
#include <memory>
#include <vector>

class BoundedLloyd;

// What a seeding learnt of its centres while choosing them: each sample's nearest centre (the
// lowest number on a tie) and its squared distances to the nearest and to the second nearest,
// exact. It spares the first assignment of the iterations from measuring every centre again.
struct InitialAssignment
{
    const std::vector<std::int32_t> &labels;
    const std::vector<float> &nearest_squared;
    const std::vector<float> &second_squared;
};

// Lloyd iterations over one set of samples, from as many starts as wanted: the work arrays are
// allocated once, not for every run. See lloyd() for what a run does.
class LloydIterations
{
public:
    LloydIterations(const ColorSamples &samples, std::size_t n_clusters);
    ~LloydIterations();

    KMeansResult run(const std::vector<ColorPoint> &initial_centres, int max_iterations,
                     double tolerance);
    // The same, from centres whose nearest for each sample is already known.
    KMeansResult run(const std::vector<ColorPoint> &initial_centres,
                     const InitialAssignment &assignment, int max_iterations, double tolerance);

private:
    std::unique_ptr<BoundedLloyd> bounded;
};

// Lloyd iterations from the given centres: assign each sample to its nearest centre (the lowest
// number on a tie), give a cluster left empty the sample farthest from its centre, move each
// centre to its cluster's weighted mean; until no label changes, the centres' total squared
// movement is at most tolerance, or max_iterations; then a last assignment to the final centres.
// Hamerly's bounds skip the distances that cannot change a label, so the result is that of
// plain iterations, label for label and bit for bit, in a fraction of the time.
KMeansResult lloyd(const ColorSamples &samples, const std::vector<ColorPoint> &initial_centres,
                   int max_iterations, double tolerance);

// The stopping threshold on the centres' total squared movement: 1e-4 of the mean variance of
// the components, so that it means the same for a dull photo as for a vivid one.
double convergence_tolerance(const ColorSamples &samples);

// The weighted sum of squared distances from each sample to its cluster's centre, added in the
// same order on every platform.
double inertia(const ColorSamples &samples, const std::vector<ColorPoint> &centres,
               const std::vector<int> &labels);

#endif // LLOYD_H
