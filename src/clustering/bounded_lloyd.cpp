#include "bounded_lloyd.h"

#include "cluster_measures.h"
#include "color_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Sized and zeroed as a new array would be, in the memory the array already has where it is
// large enough.
template <typename Value>
void renew(std::vector<Value> &values, std::size_t n)
{
    values.assign(n, Value{});
}

} // namespace

BoundedLloyd::BoundedLloyd(const ColorSamples &samples, std::size_t n_clusters)
{
    prepare(samples, n_clusters);
}

// The arrays that kernels fill a block at a time have room for one block more.
void BoundedLloyd::prepare(const ColorSamples &new_samples, std::size_t clusters)
{
    samples = &new_samples;
    n_clusters = clusters;
    const std::size_t n = new_samples.size();
    red.assign(new_samples.red.begin(), new_samples.red.end());
    green.assign(new_samples.green.begin(), new_samples.green.end());
    blue.assign(new_samples.blue.begin(), new_samples.blue.end());
    renew(labels, n);
    for (auto *bounds : { &upper, &lower, &nearest_upper, &others_lower })
        renew(*bounds, n + rescan_block);
    renew(unsettled, (n + 7) / 8 * 8);
    for (auto *components : { &centre_red, &centre_green, &centre_blue })
        renew(*components, n_clusters);
    tables.resize(n_clusters);
    renew(weighted, n);
    renew(sums, n_clusters);
    renew(partial_sums, interleaved_sums * n_clusters);
    renew(movement, n_clusters);
    renew(others_movement, n_clusters);
    renew(rescan_list, n + rescan_block);
    renew(change_list, n + 8);
    renew(nearest, n + rescan_block);
    renew(relocation_distances, n);
    // Whole numbers: a count times a colour fits 64 bits, and so does any sum of them.
    for (std::size_t i = 0; i < n; ++i) {
        const auto count = std::int64_t(new_samples.counts[i]);
        weighted[i] = { count * std::int64_t(new_samples.red[i]),
                        count * std::int64_t(new_samples.green[i]),
                        count * std::int64_t(new_samples.blue[i]), count };
    }
}

KMeansResult BoundedLloyd::run(const std::vector<ColorPoint> &initial_centres, int max_iterations,
                               double tolerance)
{
    centres = initial_centres;
    store_centres();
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
    result.inertia = inertia(*samples, centres, labels);
    result.centres = centres;
    return result;
}

// The first assignment measures every sample and adds every cluster up afresh.
bool BoundedLloyd::assign_all()
{
    for (std::size_t i = 0; i < samples->size(); ++i)
        rescan_list[i] = std::uint32_t(i);
    nearest_centres(samples->size(), rescan_list.data(), { red.data(), green.data(), blue.data() },
                    centre_red.data(), centre_green.data(), centre_blue.data(), n_clusters,
                    nearest.data(), upper.data(), lower.data());
    for (std::size_t i = 0; i < samples->size(); ++i)
        labels[i] = nearest[i] >= 0 ? nearest[i] : exact_nearest_centre(i);
    sum_clusters();
    return true; // every sample had no cluster before
}

// Adds every cluster up from its samples, in interleaved partial sums so that consecutive
// samples of one cluster need not wait for each other's additions.
void BoundedLloyd::sum_clusters()
{
    std::fill(partial_sums.begin(), partial_sums.end(), ClusterSum{});
    for (std::size_t i = 0; i < samples->size(); ++i) {
        ClusterSum &sum =
                partial_sums[(i % interleaved_sums) * n_clusters + std::size_t(labels[i])];
        for (std::size_t part = 0; part < sum.size(); ++part)
            sum[part] += weighted[i][part];
    }
    for (std::size_t k = 0; k < n_clusters; ++k) {
        sums[k] = {};
        for (std::size_t set = 0; set < interleaved_sums; ++set)
            for (std::size_t part = 0; part < sums[k].size(); ++part)
                sums[k][part] += partial_sums[set * n_clusters + k][part];
    }
}

bool BoundedLloyd::assign_bounded()
{
    update_tables();
    screen_samples(samples->size(), n_clusters, tables, { red.data(), green.data(), blue.data() },
                   labels.data(), upper.data(), lower.data(), unsettled.data());
    return rescan_listed(list_flagged(unsettled.size(), unsettled.data(), rescan_list.data()));
}

// Measures every centre for the listed samples: the nearest becomes a sample's label, and the
// two nearest distances its bounds. Tells whether any label changed.
bool BoundedLloyd::rescan_listed(std::size_t count)
{
    nearest_centres(count, rescan_list.data(), { red.data(), green.data(), blue.data() },
                    centre_red.data(), centre_green.data(), centre_blue.data(), n_clusters,
                    nearest.data(), nearest_upper.data(), others_lower.data());
    store_bounds(count, rescan_list.data(), nearest_upper.data(), others_lower.data(), upper.data(),
                 lower.data());
    // Most measured samples keep their cluster: only the others are looked at one by one,
    // listed without a branch on each.
    flag_changes(count, rescan_list.data(), nearest.data(), labels.data(), unsettled.data());
    std::fill(unsettled.begin() + std::ptrdiff_t(count),
              unsettled.begin() + std::ptrdiff_t((count + 7) / 8 * 8), 0);
    const std::size_t n_changes =
            list_flagged((count + 7) / 8 * 8, unsettled.data(), change_list.data());
    bool changed = false;
    for (std::size_t c = 0; c < n_changes; ++c) {
        const std::size_t j = change_list[c];
        const std::size_t i = rescan_list[j];
        const int label = nearest[j] >= 0 ? nearest[j] : exact_nearest_centre(i);
        if (labels[i] != label) {
            move_sample(i, label);
            changed = true;
        }
    }
    return changed;
}

void BoundedLloyd::copy_labels(std::vector<int> &to) const
{
    to.assign(labels.begin(), labels.end());
}

// The nearest centre measured as plain iterations measure it, the lowest number on a tie.
int BoundedLloyd::exact_nearest_centre(std::size_t i) const
{
    int best = 0;
    double best_distance = squared_distance(*samples, i, centres[0]);
    for (std::size_t k = 1; k < n_clusters; ++k) {
        const double distance = squared_distance(*samples, i, centres[k]);
        if (distance < best_distance) {
            best_distance = distance;
            best = int(k);
        }
    }
    return best;
}

// Sums of whole numbers are exact, so keeping them up to date as samples move gives the same
// sums as adding every cluster up afresh.
void BoundedLloyd::move_sample(std::size_t i, int cluster)
{
    ClusterSum &from = sums[std::size_t(labels[i])];
    ClusterSum &to = sums[std::size_t(cluster)];
    for (std::size_t part = 0; part < to.size(); ++part) {
        from[part] -= weighted[i][part];
        to[part] += weighted[i][part];
    }
    labels[i] = cluster;
}

std::int64_t BoundedLloyd::mass(std::size_t cluster) const
{
    return sums[cluster][3];
}

// A cluster left without samples takes the sample farthest from its own centre, so that no
// centre is wasted while the data has colours to spare. The moved sample's bounds no longer
// hold and are reset.
void BoundedLloyd::relocate_empty_clusters()
{
    bool measured = false;
    for (std::size_t empty = 0; empty < n_clusters; ++empty) {
        if (mass(empty) > 0)
            continue;
        if (!measured) {
            for (std::size_t i = 0; i < samples->size(); ++i)
                relocation_distances[i] = squared_distance(*samples, i, centres[labels[i]]);
            measured = true;
        }
        const auto farthest =
                std::max_element(relocation_distances.begin(), relocation_distances.end());
        if (*farthest <= 0.0)
            return; // every sample sits on its centre: nothing to spare
        const auto i = static_cast<std::size_t>(farthest - relocation_distances.begin());
        move_sample(i, int(empty));
        upper[i] = std::numeric_limits<float>::infinity();
        lower[i] = 0.0f;
        *farthest = 0.0; // a sample moves only once
    }
}

// Moves each centre to its cluster's mean; returns the total squared movement.
double BoundedLloyd::move_centres()
{
    double shift = 0.0;
    for (std::size_t k = 0; k < n_clusters; ++k) {
        ColorPoint mean = centres[k];
        if (mass(k) > 0)
            for (std::size_t channel = 0; channel < 3; ++channel)
                mean[channel] = double(sums[k][channel]) / double(mass(k));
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

void BoundedLloyd::store_centres()
{
    for (std::size_t k = 0; k < n_clusters; ++k) {
        centre_red[k] = float(centres[k][0]);
        centre_green[k] = float(centres[k][1]);
        centre_blue[k] = float(centres[k][2]);
    }
}

// Rounding to single precision may take up to half a unit in the last place, far less than
// step_margin at these magnitudes: widening steps stay at least as wide as the exact ones
// and the half gap no wider.
void BoundedLloyd::update_tables()
{
    for (std::size_t k = 0; k < n_clusters; ++k) {
        double nearest_other = std::numeric_limits<double>::infinity();
        for (std::size_t other = 0; other < n_clusters; ++other)
            if (other != k)
                nearest_other =
                        std::min(nearest_other, squared_distance(centres[k], centres[other]));
        tables.red[k] = centre_red[k];
        tables.green[k] = centre_green[k];
        tables.blue[k] = centre_blue[k];
        tables.movement[k] = float(movement[k] + step_margin);
        tables.others_movement[k] = float(others_movement[k] + step_margin);
        tables.half_gap[k] = float(std::sqrt(nearest_other) / 2.0 - step_margin);
    }
}
