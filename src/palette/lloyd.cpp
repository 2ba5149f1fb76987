#include "lloyd.h"

#include "color_samples.h"
#include "vector_clones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double convergence_factor = 1e-4;
constexpr double infinity = std::numeric_limits<double>::infinity();

// The bounds live in single precision, twice as many to a vector as doubles, and stay true
// bounds all the same. A distance measured in single precision between a colour and a centre
// within 0-255 is within 3e-4 of the exact one, so a bound made from a measurement is moved out
// by measure_margin; every later widening adds step_margin to cover its own rounding. A bound
// can only be looser than the exact one, which costs a measurement now and then, never a label.
constexpr float measure_margin = 2e-3f;
constexpr double step_margin = 1e-4;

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

// The samples in single precision, stored in groups of one cluster each, so that screening a
// group reads its cluster's values once instead of looking them up for every sample. Each slot
// carries its sample's bounds and label along when the groups are formed afresh.
struct GroupedSamples
{
    std::vector<float> red;
    std::vector<float> green;
    std::vector<float> blue;
    std::vector<std::uint32_t> origin; // the sample's index in ColorSamples
    std::vector<std::int32_t> label;
    std::vector<float> upper; // bounds the distance to the sample's own centre from above
    std::vector<float> lower; // and the distance to every other centre from below

    explicit GroupedSamples(std::size_t n)
        : red(n), green(n), blue(n), origin(n), label(n), upper(n), lower(n)
    {
    }

    void swap_slots(std::size_t a, std::size_t b)
    {
        std::swap(red[a], red[b]);
        std::swap(green[a], green[b]);
        std::swap(blue[a], blue[b]);
        std::swap(origin[a], origin[b]);
        std::swap(label[a], label[b]);
        std::swap(upper[a], upper[b]);
        std::swap(lower[a], lower[b]);
    }
};

// What screening a group needs to know of its cluster, in single precision and rounded so that
// the bounds it makes stay true.
struct ClusterScreen
{
    std::int32_t cluster;
    float red;
    float green;
    float blue;
    float movement; // how far the centre moved, and a little more
    float others_movement; // how far any other centre moved, and a little more
    float half_gap; // half the distance to the nearest other centre, and a little less
};

// Widens each slot's bounds by how far the centres moved; where they no longer settle its label,
// measures the distance to its own centre for a tighter upper bound, and marks the slot if even
// that does not settle it, or if its sample has left the group's cluster since the groups were
// formed.
VECTOR_CLONES
void screen_group(std::size_t begin, std::size_t end, const ClusterScreen &screen,
                  GroupedSamples &grouped, std::uint8_t *__restrict unsettled)
{
    const std::int32_t cluster = screen.cluster;
    const float centre_red = screen.red, centre_green = screen.green, centre_blue = screen.blue;
    const float movement = screen.movement, others_movement = screen.others_movement;
    const float half_gap = screen.half_gap;
    const float *__restrict red = grouped.red.data();
    const float *__restrict green = grouped.green.data();
    const float *__restrict blue = grouped.blue.data();
    const std::int32_t *__restrict label = grouped.label.data();
    float *__restrict upper = grouped.upper.data();
    float *__restrict lower = grouped.lower.data();
    for (std::size_t p = begin; p < end; ++p) {
        const float widened_lower = lower[p] - others_movement;
        const float bound = std::max(half_gap, widened_lower);
        const float widened_upper = upper[p] + movement;
        const float d0 = red[p] - centre_red;
        const float d1 = green[p] - centre_green;
        const float d2 = blue[p] - centre_blue;
        const float measured = std::sqrt(d0 * d0 + d1 * d1 + d2 * d2) + measure_margin;
        const float new_upper = widened_upper < bound ? widened_upper : measured;
        upper[p] = new_upper;
        lower[p] = widened_lower;
        unsettled[p] = std::uint8_t(label[p] != cluster) | std::uint8_t(new_upper >= bound);
    }
}

// The places of the set flags in a pattern of eight, in order, and how many there are.
struct SetFlags
{
    std::array<std::uint32_t, 8> places;
    std::uint32_t count;
};

constexpr std::array<SetFlags, 256> set_flags_of_pattern = [] {
    std::array<SetFlags, 256> table{};
    for (unsigned pattern = 0; pattern < 256; ++pattern)
        for (std::uint32_t place = 0; place < 8; ++place)
            if (pattern & (1u << place))
                table[pattern].places[table[pattern].count++] = place;
    return table;
}();

// Lists the slots whose flag is set, eight flags at a time and without a branch on any of
// them: a flag's branch would be mispredicted as often as not. flags holds a multiple of eight
// entries, the ones past the slots clear, and list has room for eight more entries than slots.
VECTOR_CLONES
std::size_t list_flagged(std::size_t n_flags, const std::uint8_t *__restrict flags,
                         std::uint32_t *__restrict list)
{
    std::size_t listed = 0;
    for (std::size_t first = 0; first < n_flags; first += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, flags + first, sizeof eight);
        // Each flag is 0 or 1: the multiplication gathers bit 0 of every byte into the top byte.
        const auto pattern = unsigned((eight * 0x0102040810204080ull) >> 56);
        const SetFlags &set = set_flags_of_pattern[pattern];
        for (std::size_t j = 0; j < 8; ++j)
            list[listed + j] = std::uint32_t(first) + set.places[j];
        listed += set.count;
    }
    return listed;
}

// Slots are measured thirty-two at a time: their nearest and second nearest distances stay in
// registers while every centre is measured, and the loop over them vectorises whatever the number
// of centres.
constexpr std::size_t rescan_block = 32;

// Colours in single precision, one array per component.
struct FloatColors
{
    const float *red;
    const float *green;
    const float *blue;
};

// For each listed colour, the nearest of the centres in single precision (the lowest number on
// a tie), or -1 where the two nearest are too close to call in single precision; and bounds on
// the distances to the nearest and to every other centre. Blocks are always whole: the list and
// the results have room for a block past count, the list naming real colours.
VECTOR_CLONES
void nearest_centres(std::size_t count, const std::uint32_t *__restrict list,
                     const FloatColors &colors, const float *__restrict centre_red,
                     const float *__restrict centre_green, const float *__restrict centre_blue,
                     std::size_t n_centres, std::int32_t *__restrict nearest,
                     float *__restrict nearest_upper, float *__restrict others_lower)
{
    constexpr float far = std::numeric_limits<float>::infinity();
    for (std::size_t first = 0; first < count; first += rescan_block) {
        float red[rescan_block], green[rescan_block], blue[rescan_block];
        float best[rescan_block], second[rescan_block];
        std::int32_t best_centre[rescan_block];
        for (std::size_t j = 0; j < rescan_block; ++j) {
            const std::uint32_t entry = list[first + j];
            red[j] = colors.red[entry];
            green[j] = colors.green[entry];
            blue[j] = colors.blue[entry];
            best[j] = far;
            second[j] = far;
            best_centre[j] = 0;
        }
        for (std::size_t k = 0; k < n_centres; ++k) {
            const float r = centre_red[k], g = centre_green[k], b = centre_blue[k];
            for (std::size_t j = 0; j < rescan_block; ++j) {
                const float d0 = red[j] - r;
                const float d1 = green[j] - g;
                const float d2 = blue[j] - b;
                const float distance = d0 * d0 + d1 * d1 + d2 * d2;
                const bool closer = distance < best[j];
                second[j] = closer ? best[j] : (distance < second[j] ? distance : second[j]);
                best_centre[j] = closer ? std::int32_t(k) : best_centre[j];
                best[j] = closer ? distance : best[j];
            }
        }
        for (std::size_t j = 0; j < rescan_block; ++j) {
            // Each measured distance may be off by less than measure_margin either way.
            const float nearest_distance = std::sqrt(best[j]);
            const float second_distance = std::sqrt(second[j]);
            const bool clear = second_distance - nearest_distance > 2 * measure_margin;
            nearest[first + j] = clear ? best_centre[j] : -1;
            nearest_upper[first + j] = nearest_distance + measure_margin;
            others_lower[first + j] = second_distance - measure_margin;
        }
    }
}

// Gives each listed slot its new bounds.
VECTOR_CLONES
void store_bounds(std::size_t count, const std::uint32_t *__restrict list,
                  const float *__restrict nearest_upper, const float *__restrict others_lower,
                  float *__restrict upper, float *__restrict lower)
{
    for (std::size_t j = 0; j < count; ++j) {
        upper[list[j]] = nearest_upper[j];
        lower[list[j]] = others_lower[j];
    }
}

// Flags the listed slots whose nearest centre is not their cluster, or is too close to call.
VECTOR_CLONES
void flag_changes(std::size_t count, const std::uint32_t *__restrict list,
                  const std::int32_t *__restrict nearest, const std::int32_t *__restrict label,
                  std::uint8_t *__restrict flags)
{
    for (std::size_t j = 0; j < count; ++j)
        flags[j] = std::uint8_t(nearest[j] != label[list[j]]);
}

} // namespace

// Hamerly's algorithm: each sample keeps an upper bound on the distance to its own centre and a
// lower bound on the distance to every other; while the first stays below the second, or below
// half the distance from its centre to the nearest other centre, its label cannot change.
// Bounds and measurements are in single precision with margins that keep them true; where two
// centres come too close to call in single precision, the sample is measured in double, as
// plain iterations measure it.
class BoundedLloyd
{
public:
    // Every array is allocated here, once for all the runs that follow.
    BoundedLloyd(const ColorSamples &samples, std::size_t n_clusters)
        : samples(samples),
          n_clusters(n_clusters),
          sample_red(samples.red.begin(), samples.red.end()),
          sample_green(samples.green.begin(), samples.green.end()),
          sample_blue(samples.blue.begin(), samples.blue.end()),
          grouped(samples.size()),
          groups(n_clusters + 1),
          group_ends(n_clusters),
          screens(n_clusters),
          centre_red(n_clusters),
          centre_green(n_clusters),
          centre_blue(n_clusters),
          labels(samples.size()),
          position(samples.size()),
          unsettled((samples.size() + 7) / 8 * 8),
          sums(n_clusters),
          masses(n_clusters),
          members(n_clusters),
          partial_sums(interleaved_sums * n_clusters),
          partial_members(interleaved_sums * n_clusters),
          movement(n_clusters),
          others_movement(n_clusters),
          rescan_list(samples.size() + rescan_block),
          change_list(samples.size() + 8),
          nearest(samples.size() + rescan_block),
          nearest_upper(samples.size() + rescan_block),
          others_lower(samples.size() + rescan_block),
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
        result.labels.assign(labels.begin(), labels.end());
        return result;
    }

private:
    void start_from(const std::vector<ColorPoint> &initial_centres)
    {
        centres = initial_centres;
        store_centres();
    }

    // The first assignment measures every sample and adds every cluster up afresh.
    bool assign_all()
    {
        for (std::size_t i = 0; i < samples.size(); ++i)
            rescan_list[i] = std::uint32_t(i);
        const FloatColors colors{ sample_red.data(), sample_green.data(), sample_blue.data() };
        nearest_centres(samples.size(), rescan_list.data(), colors, centre_red.data(),
                        centre_green.data(), centre_blue.data(), n_clusters, nearest.data(),
                        nearest_upper.data(), others_lower.data());
        for (std::size_t i = 0; i < samples.size(); ++i)
            labels[i] = nearest[i] >= 0 ? nearest[i] : exact_nearest_centre(i);
        sum_clusters();
        group_samples();
        return true; // every sample had no cluster before
    }

    // Adds every cluster up from its samples, in interleaved partial sums so that consecutive
    // samples of one cluster need not wait for each other's additions; whole numbers, so the
    // same sums in any order.
    void sum_clusters()
    {
        std::fill(partial_sums.begin(), partial_sums.end(), std::array<double, 4>{});
        std::fill(partial_members.begin(), partial_members.end(), 0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::size_t at = (i % interleaved_sums) * n_clusters + std::size_t(labels[i]);
            const double count = samples.counts[i];
            partial_sums[at][0] += count * samples.red[i];
            partial_sums[at][1] += count * samples.green[i];
            partial_sums[at][2] += count * samples.blue[i];
            partial_sums[at][3] += count;
            ++partial_members[at];
        }
        for (std::size_t k = 0; k < n_clusters; ++k) {
            sums[k] = {};
            masses[k] = 0.0;
            members[k] = 0;
            for (std::size_t set = 0; set < interleaved_sums; ++set) {
                const std::size_t at = set * n_clusters + k;
                for (int channel = 0; channel < 3; ++channel)
                    sums[k][channel] += partial_sums[at][channel];
                masses[k] += partial_sums[at][3];
                members[k] += partial_members[at];
            }
        }
    }

    bool assign_bounded()
    {
        // Samples that changed cluster since the groups were formed are measured in full each
        // time; once there are many, forming the groups afresh costs less.
        if (moves_since_grouping > samples.size() / regroup_divisor)
            form_groups();
        update_screens();
        for (std::size_t k = 0; k < n_clusters; ++k)
            screen_group(groups[k], groups[k + 1], screens[k], grouped, unsettled.data());
        return rescan_listed(list_flagged(unsettled.size(), unsettled.data(), rescan_list.data()));
    }

    // Measures every centre for the listed slots: the nearest becomes a sample's label, and the
    // two nearest distances its bounds. Tells whether any label changed.
    bool rescan_listed(std::size_t count)
    {
        const FloatColors colors{ grouped.red.data(), grouped.green.data(), grouped.blue.data() };
        nearest_centres(count, rescan_list.data(), colors, centre_red.data(), centre_green.data(),
                        centre_blue.data(), n_clusters, nearest.data(), nearest_upper.data(),
                        others_lower.data());
        store_bounds(count, rescan_list.data(), nearest_upper.data(), others_lower.data(),
                     grouped.upper.data(), grouped.lower.data());
        // Most measured samples keep their cluster: only the others are looked at one by one,
        // listed without a branch on each.
        flag_changes(count, rescan_list.data(), nearest.data(), grouped.label.data(),
                     unsettled.data());
        std::fill(unsettled.begin() + std::ptrdiff_t(count),
                  unsettled.begin() + std::ptrdiff_t((count + 7) / 8 * 8), 0);
        const std::size_t n_changes =
                list_flagged((count + 7) / 8 * 8, unsettled.data(), change_list.data());
        bool changed = false;
        for (std::size_t c = 0; c < n_changes; ++c) {
            const std::size_t j = change_list[c];
            const std::size_t i = grouped.origin[rescan_list[j]];
            const int label = nearest[j] >= 0 ? nearest[j] : exact_nearest_centre(i);
            if (labels[i] != label) {
                move_sample(i, label);
                changed = true;
            }
        }
        return changed;
    }

    // The nearest centre measured as plain iterations measure it, the lowest number on a tie.
    int exact_nearest_centre(std::size_t i) const
    {
        int best = 0;
        double best_distance = squared_distance(samples, i, centres[0]);
        for (std::size_t k = 1; k < n_clusters; ++k) {
            const double distance = squared_distance(samples, i, centres[k]);
            if (distance < best_distance) {
                best_distance = distance;
                best = int(k);
            }
        }
        return best;
    }

    // Sums stay exact (whole numbers), so keeping them up to date as samples move gives the
    // same sums as adding every cluster up afresh.
    void move_sample(std::size_t i, int cluster)
    {
        add_to_cluster(i, labels[i], -1.0);
        add_to_cluster(i, cluster, 1.0);
        labels[i] = cluster;
        grouped.label[position[i]] = cluster;
        ++moves_since_grouping;
    }

    void add_to_cluster(std::size_t i, int cluster, double sign)
    {
        const double count = sign * samples.counts[i];
        if (sign > 0)
            ++members[cluster];
        else
            --members[cluster];
        sums[cluster][0] += count * samples.red[i];
        sums[cluster][1] += count * samples.green[i];
        sums[cluster][2] += count * samples.blue[i];
        masses[cluster] += count;
    }

    // Puts the samples into their clusters' groups, with the bounds the first assignment found.
    void group_samples()
    {
        find_groups();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::size_t at = group_ends[labels[i]]++;
            grouped.red[at] = sample_red[i];
            grouped.green[at] = sample_green[i];
            grouped.blue[at] = sample_blue[i];
            grouped.origin[at] = std::uint32_t(i);
            grouped.label[at] = labels[i];
            grouped.upper[at] = nearest_upper[i];
            grouped.lower[at] = others_lower[i];
            position[i] = std::uint32_t(at);
        }
        moves_since_grouping = 0;
    }

    // Where each cluster's group begins, from how many samples it has; group_ends at the
    // beginnings.
    void find_groups()
    {
        groups[0] = 0;
        for (std::size_t k = 0; k < n_clusters; ++k)
            groups[k + 1] = groups[k] + members[k];
        std::copy(groups.begin(), groups.end() - 1, group_ends.begin());
    }

    // Moves every slot into its cluster's group, in place: slots already in their group stay
    // where they are, so the work is that of the slots out of place. The order within a group
    // changes no result (sums are exact in any order).
    void form_groups()
    {
        // Each group's next slot of unknown cluster is at its group_ends: the ones before hold
        // their own.
        find_groups();
        for (std::size_t k = 0; k < n_clusters; ++k) {
            std::size_t &p = group_ends[k];
            while (p < groups[k + 1]) {
                const auto cluster = std::size_t(grouped.label[p]);
                if (cluster == k) {
                    ++p;
                    continue;
                }
                // The slot goes to the first place in its group that holds a stranger, whose
                // own place is looked for next. Groups before k are whole: cluster is later.
                std::size_t &place = group_ends[cluster];
                while (std::size_t(grouped.label[place]) == cluster)
                    ++place;
                grouped.swap_slots(p, place);
                position[grouped.origin[p]] = std::uint32_t(p);
                position[grouped.origin[place]] = std::uint32_t(place);
                ++place;
            }
        }
        moves_since_grouping = 0;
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
            grouped.upper[position[i]] = std::numeric_limits<float>::infinity();
            grouped.lower[position[i]] = 0.0f;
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
            centre_red[k] = float(centres[k][0]);
            centre_green[k] = float(centres[k][1]);
            centre_blue[k] = float(centres[k][2]);
        }
    }

    // Rounding to single precision may take up to half a unit in the last place, far less than
    // step_margin at these magnitudes: widening steps stay at least as wide as the exact ones
    // and the half gap no wider.
    void update_screens()
    {
        for (std::size_t k = 0; k < n_clusters; ++k) {
            double nearest_other = infinity;
            for (std::size_t other = 0; other < n_clusters; ++other)
                if (other != k)
                    nearest_other =
                            std::min(nearest_other, squared_distance(centres[k], centres[other]));
            screens[k] = { std::int32_t(k),
                           centre_red[k],
                           centre_green[k],
                           centre_blue[k],
                           float(movement[k] + step_margin),
                           float(others_movement[k] + step_margin),
                           float(std::sqrt(nearest_other) / 2.0 - step_margin) };
        }
    }

    // How many moves since the last grouping, as a share of the samples, make it worth grouping
    // again: a speed trade only, the result is the same either way.
    static constexpr std::size_t regroup_divisor = 32;

    const ColorSamples &samples;
    const std::size_t n_clusters;
    std::vector<float> sample_red; // the samples in single precision, exact, in their own order
    std::vector<float> sample_green;
    std::vector<float> sample_blue;
    GroupedSamples grouped;
    std::vector<std::size_t> groups; // cluster k's slots are groups[k] to groups[k + 1]
    std::vector<std::size_t> group_ends; // while the groups are being formed
    std::vector<ClusterScreen> screens;
    std::size_t moves_since_grouping = 0;
    std::vector<ColorPoint> centres;
    std::vector<float> centre_red; // the centres again, in single precision
    std::vector<float> centre_green;
    std::vector<float> centre_blue;
    std::vector<std::int32_t> labels; // by sample
    std::vector<std::uint32_t> position; // each sample's slot
    std::vector<std::uint8_t> unsettled; // by slot
    std::vector<ColorPoint> sums;
    std::vector<double> masses;
    std::vector<std::size_t> members; // how many samples each cluster has
    static constexpr std::size_t interleaved_sums = 4;
    std::vector<std::array<double, 4>> partial_sums; // colour sums and mass, by set and cluster
    std::vector<std::size_t> partial_members;
    std::vector<double> movement;
    std::vector<double> others_movement;
    std::vector<std::uint32_t> rescan_list; // the first entries: the slots to measure in full
    std::vector<std::uint32_t> change_list; // the listed slots that may change cluster
    std::vector<std::int32_t> nearest; // for each listed slot
    std::vector<float> nearest_upper;
    std::vector<float> others_lower;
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
