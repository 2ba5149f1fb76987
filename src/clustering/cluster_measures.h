#ifndef CLUSTER_MEASURES_H
#define CLUSTER_MEASURES_H

#include "clustering/kmeans_types.h"

#include <vector>

// The stopping threshold on the centres' total squared movement: 1e-4 of the mean variance of
// the components, so that it means the same for a dull photo as for a vivid one.
double convergence_tolerance(const ColorSamples &samples);

// The weighted sum of squared distances from each sample to its cluster's centre, added in the
// same order on every platform.
double inertia(const ColorSamples &samples, const std::vector<ColorPoint> &centres,
               const std::vector<int> &labels);

#endif // CLUSTER_MEASURES_H
