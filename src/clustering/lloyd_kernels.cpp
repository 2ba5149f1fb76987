/*
 * Spares samples the measurement of every centre by keeping, for each, an upper bound on the
 * distance to its own centre and a lower bound on the distance to all others. screen_samples
 * widens the bounds and flags the samples they no longer settle, and list_flagged turns such flags
 * into a list of sample numbers. nearest_centres measures the listed samples against every centre,
 * with results in list order; store_bounds and flag_changes carry those back to the samples
 * through the same list. The functions keep no state: everything lives in the caller's arrays,
 * which must not overlap where they are marked __restrict.
 */
#include "lloyd_kernels.h"

#include "color_distance.h"
#include "vector_clones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The places of the set flags in a pattern of eight, in order, and how many there are.
struct SetFlags
{
    std::array<std::uint32_t, 8> places;
    std::uint32_t count;
};

// Built at compile time. Pattern 5 (bits 0 and 2) has places 0, 2 and then six zeros, with count
// 2; the zeros are filler that list_flagged writes and then doesn't count.
constexpr std::array<SetFlags, 256> set_flags_of_pattern = [] {
    std::array<SetFlags, 256> table{};
    for (unsigned pattern = 0; pattern < 256; ++pattern)
        for (std::uint32_t place = 0; place < 8; ++place)
            if (pattern & (1u << place))
                table[pattern].places[table[pattern].count++] = place;
    return table;
}();

// A cluster's screening values, for one sample or for a vector of samples.
template <typename Value>
struct OwnCluster
{
    Value red;
    Value green;
    Value blue;
    Value movement;
    Value others_movement;
    Value half_gap;
};

// Works in place, like the overload for lanes below, so that screen can call either by one name.
void take_square_root(float &value)
{
    value = std::sqrt(value);
}

#if defined(__GNUC__) && !defined(__clang__)
// __builtin_shuffle with labels known only at run time is GCC's own; without it the scalar loop in
// screen_samples takes every sample.
#  define SCREEN_BY_SHUFFLES 1
// Sixteen lanes: a cluster table of up to sixteen entries fits one vector, and a lane's entry
// is picked by a shuffle with the lane's label, one instruction where the processor has one.
// Vectors go by reference, whose passing is the same whatever the processor.
using FloatLanes = float __attribute__((vector_size(4 * table_lanes)));
using IntLanes = std::int32_t __attribute__((vector_size(4 * table_lanes)));

void take_square_root(FloatLanes &values)
{
    for (std::size_t lane = 0; lane < table_lanes; ++lane)
        values[lane] = std::sqrt(values[lane]);
}

template <typename Lanes, typename Value>
void load_lanes(Lanes &lanes, const Value *values)
{
    // A copy rather than a cast pointer: the arrays are aligned for their elements, not for a
    // whole vector.
    std::memcpy(&lanes, values, sizeof lanes);
}
#endif

// The screening of one sample, or of a vector of samples, against its own cluster's values:
// widened bounds, and where they no longer settle its label, the measured distance to its own
// centre as a tighter upper bound.
template <typename Value, typename Flag>
void screen(const OwnCluster<Value> &own, const Value &red, const Value &green, const Value &blue,
            Value &upper, Value &lower, Flag &unsettled)
{
    const Value widened_lower = lower - own.others_movement;
    // Both are lower bounds that can settle the label: by the triangle inequality, a sample nearer
    // to its centre than half the gap to the next centre can't be nearer to another. The larger
    // one settles more samples.
    const Value bound = widened_lower > own.half_gap ? widened_lower : own.half_gap;
    const Value widened_upper = upper + own.movement;
    // Written out rather than by squared_difference: a vector returned by value would change
    // with the processor the clone is built for.
    const Value d0 = red - own.red;
    const Value d1 = green - own.green;
    const Value d2 = blue - own.blue;
    Value measured = d0 * d0 + d1 * d1 + d2 * d2;
    take_square_root(measured);
    measured += measure_margin;
    // The measurement is made for every sample and merely chosen here, so that lanes need no
    // branch. With lower 12, others_movement 3 and half_gap 10, the bound is 10: an upper of 8
    // with movement 1 widens to 9 and stays, while with movement 3 it widens to 11 and the
    // measured distance replaces it.
    upper = widened_upper < bound ? widened_upper : measured;
    lower = widened_lower;
    // Equality counts as unsettled, since another centre may then be just as near.
    unsettled = upper >= bound;
}

} // namespace

void ClusterTables::resize(std::size_t n_clusters)
{
    // With 5 clusters there are still 16 entries, because load_lanes reads a full vector from each
    // table. assign also clears the old values, so the tables must be filled again after a resize.
    const std::size_t entries = std::max(n_clusters, table_lanes);
    for (auto *table : { &red, &green, &blue, &movement, &others_movement, &half_gap })
        table->assign(entries, 0.0f);
}

VECTOR_CLONES
void screen_samples(std::size_t n, std::size_t n_clusters, const ClusterTables &tables,
                    const FloatColors &colors, const std::int32_t *__restrict labels,
                    float *__restrict upper, float *__restrict lower,
                    std::uint8_t *__restrict unsettled)
{
    std::size_t i = 0;
#ifdef SCREEN_BY_SHUFFLES
    // A shuffle takes its labels modulo the number of lanes: with more clusters than lanes, label
    // 17 would pick entry 1.
    if (n_clusters <= table_lanes) {
        OwnCluster<FloatLanes> table;
        load_lanes(table.red, tables.red.data());
        load_lanes(table.green, tables.green.data());
        load_lanes(table.blue, tables.blue.data());
        load_lanes(table.movement, tables.movement.data());
        load_lanes(table.others_movement, tables.others_movement.data());
        load_lanes(table.half_gap, tables.half_gap.data());
        for (; i + table_lanes <= n; i += table_lanes) {
            IntLanes label;
            load_lanes(label, labels + i);
            const OwnCluster<FloatLanes> own{ __builtin_shuffle(table.red, label),
                                              __builtin_shuffle(table.green, label),
                                              __builtin_shuffle(table.blue, label),
                                              __builtin_shuffle(table.movement, label),
                                              __builtin_shuffle(table.others_movement, label),
                                              __builtin_shuffle(table.half_gap, label) };
            FloatLanes red, green, blue, sample_upper, sample_lower;
            load_lanes(red, colors.red + i);
            load_lanes(green, colors.green + i);
            load_lanes(blue, colors.blue + i);
            load_lanes(sample_upper, upper + i);
            load_lanes(sample_lower, lower + i);
            IntLanes flags;
            screen(own, red, green, blue, sample_upper, sample_lower, flags);
            std::memcpy(upper + i, &sample_upper, sizeof sample_upper);
            std::memcpy(lower + i, &sample_lower, sizeof sample_lower);
            // A comparison of lanes gives -1 for true, not 1; the mask makes it the 0 or 1 that
            // list_flagged relies on.
            for (std::size_t lane = 0; lane < table_lanes; ++lane)
                unsettled[i + lane] = std::uint8_t(flags[lane] & 1);
        }
    }
#endif
    // Goes on from where the vectors stopped: of 40 samples, the last 8 come here.
    for (; i < n; ++i) {
        const auto k = std::size_t(labels[i]);
        const OwnCluster<float> own{
            tables.red[k],      tables.green[k],           tables.blue[k],
            tables.movement[k], tables.others_movement[k], tables.half_gap[k]
        };
        bool flag;
        screen(own, colors.red[i], colors.green[i], colors.blue[i], upper[i], lower[i], flag);
        unsettled[i] = std::uint8_t(flag);
    }
}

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
        // All eight places are written whatever the count, and the next group overwrites the
        // surplus. If flags 9 and 12 are set in the group from 8, the pattern is 18, the places
        // are 1 and 4, and the list gets 9, 12 and six spare 8s, of which listed skips only the
        // first two.
        for (std::size_t j = 0; j < 8; ++j)
            list[listed + j] = std::uint32_t(first) + set.places[j];
        listed += set.count;
    }
    return listed;
}

VECTOR_CLONES
void nearest_centres(std::size_t count, const std::uint32_t *__restrict list,
                     const FloatColors &colors, const float *__restrict centre_red,
                     const float *__restrict centre_green, const float *__restrict centre_blue,
                     std::size_t n_centres, std::int32_t *__restrict nearest,
                     float *__restrict nearest_upper, float *__restrict others_lower)
{
    // With a single centre, second stays infinite: the choice is then clear and the lower bound
    // for the others is infinite.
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
                const float distance = squared_difference(red[j], green[j], blue[j], r, g, b);
                const bool closer = distance < best[j];
                // Must come before best is updated, as the old best becomes the second. Distances
                // 9, 4, 6 give best 9, then 4 with second 9, then second 6.
                second[j] = closer ? best[j] : (distance < second[j] ? distance : second[j]);
                best_centre[j] = closer ? std::int32_t(k) : best_centre[j];
                best[j] = closer ? distance : best[j];
            }
        }
        for (std::size_t j = 0; j < rescan_block; ++j) {
            // Each measured distance may be off by less than measure_margin either way.
            const float nearest_distance = std::sqrt(best[j]);
            const float second_distance = std::sqrt(second[j]);
            // The margin applies to distances, not to their squares, hence the roots. Distances
            // 2.000 and 2.003 differ by less than 0.004, so the result is -1, as it is for an
            // exact tie.
            const bool clear = second_distance - nearest_distance > 2 * measure_margin;
            nearest[first + j] = clear ? best_centre[j] : -1;
            // Both bounds are written even where nearest is -1; they then belong to the centre
            // that measured nearest.
            nearest_upper[first + j] = nearest_distance + measure_margin;
            others_lower[first + j] = second_distance - measure_margin;
        }
    }
}

VECTOR_CLONES
void store_bounds(std::size_t count, const std::uint32_t *__restrict list,
                  const float *__restrict nearest_upper, const float *__restrict others_lower,
                  float *__restrict upper, float *__restrict lower)
{
    // Stops at count, so the padding that nearest_centres fills past it never reaches a sample's
    // bounds.
    for (std::size_t j = 0; j < count; ++j) {
        upper[list[j]] = nearest_upper[j];
        lower[list[j]] = others_lower[j];
    }
}

VECTOR_CLONES
void flag_changes(std::size_t count, const std::uint32_t *__restrict list,
                  const std::int32_t *__restrict nearest, const std::int32_t *__restrict label,
                  std::uint8_t *__restrict flags)
{
    // A label is never negative, so the -1 of a close call differs from it without a test of its
    // own. Flags follow the list's order: listing them gives places in the list, not sample
    // numbers.
    for (std::size_t j = 0; j < count; ++j)
        flags[j] = std::uint8_t(nearest[j] != label[list[j]]);
}
