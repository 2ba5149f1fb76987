/*
 * Finds which samples may have a new nearest colour centre and measures those again. screen_group
 * moves each sample's distance bounds along with the centres and flags the samples they can't
 * settle; list_flagged turns flags into a list of indices, from which nearest_centres measures
 * every centre. Its results go back through the same list: flag_changes compares them with the
 * labels, store_bounds writes the new bounds. No state is kept between calls, and the caller owns
 * every array. Bounds are plain distances, not squared ones, because movements are added to and
 * subtracted from them.
 */
#include "lloyd_kernels.h"

#include "grouped_samples.h"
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
    // Places from count on stay 0; list_flagged copies them too, as filler.
    std::array<std::uint32_t, 8> places;
    std::uint32_t count;
};

// Pattern 5, bits 0 and 2, gives places 0 and 2 and a count of 2.
constexpr std::array<SetFlags, 256> set_flags_of_pattern = [] {
    std::array<SetFlags, 256> table{};
    for (unsigned pattern = 0; pattern < 256; ++pattern)
        for (std::uint32_t place = 0; place < 8; ++place)
            if (pattern & (1u << place))
                table[pattern].places[table[pattern].count++] = place;
    return table;
}();

} // namespace

// A sample is settled when its upper bound is strictly below both half_gap and its lower bound, so
// a possible tie stays unsettled. With upper 3, movement 1, lower 6, others_movement 1 and
// half_gap 4, the bound is 5 and the widened upper 4: settled without using the measured distance.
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
        // Measured for every sample, wanted or not, which keeps the loop body free of branches.
        // The margin keeps the result an upper bound despite rounding.
        const float measured = std::sqrt(d0 * d0 + d1 * d1 + d2 * d2) + measure_margin;
        const float new_upper = widened_upper < bound ? widened_upper : measured;
        upper[p] = new_upper;
        lower[p] = widened_lower;
        // A sample whose label isn't this cluster was compared with the wrong centre, so its
        // bounds settle nothing.
        unsettled[p] = std::uint8_t(label[p] != cluster) | std::uint8_t(new_upper >= bound);
    }
}

// Reads flags in whole eights: the array must reach the next multiple of eight, with zeros past
// n_flags, or places beyond the end are listed.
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
        // Copies eight entries whatever the count, and the next round overwrites the filler. The
        // list therefore needs room for eight entries from the last write position.
        for (std::size_t j = 0; j < 8; ++j)
            list[listed + j] = std::uint32_t(first) + set.places[j];
        listed += set.count;
    }
    return listed;
}

// Works in whole blocks: list must hold valid indices, and the three outputs must have room, up to
// the next multiple of rescan_block past count.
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
                // Must come before best is replaced: a closer centre pushes the old best down to
                // second. The strict comparison leaves a tie with the lower number.
                second[j] = closer ? best[j] : (distance < second[j] ? distance : second[j]);
                best_centre[j] = closer ? std::int32_t(k) : best_centre[j];
                best[j] = closer ? distance : best[j];
            }
        }
        for (std::size_t j = 0; j < rescan_block; ++j) {
            // Each measured distance may be off by less than measure_margin either way.
            const float nearest_distance = std::sqrt(best[j]);
            const float second_distance = std::sqrt(second[j]);
            // Beyond twice the margin, errors in both distances together can't swap the two
            // centres. Otherwise -1 leaves the choice open. With a single centre, second stays
            // infinite and the result is clear.
            const bool clear = second_distance - nearest_distance > 2 * measure_margin;
            nearest[first + j] = clear ? best_centre[j] : -1;
            nearest_upper[first + j] = nearest_distance + measure_margin;
            others_lower[first + j] = second_distance - measure_margin;
        }
    }
}

// Stores the first count results only, so those of the block's padding are dropped.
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

// An undecided -1 equals no cluster number, so it is flagged as a change. Flags past count are
// left as they were.
VECTOR_CLONES
void flag_changes(std::size_t count, const std::uint32_t *__restrict list,
                  const std::int32_t *__restrict nearest, const std::int32_t *__restrict label,
                  std::uint8_t *__restrict flags)
{
    for (std::size_t j = 0; j < count; ++j)
        flags[j] = std::uint8_t(nearest[j] != label[list[j]]);
}
