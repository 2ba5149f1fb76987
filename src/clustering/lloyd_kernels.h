#ifndef LLOYD_KERNELS_H
#define LLOYD_KERNELS_H

// The loops that bounded Lloyd iterations spend their time in, written so that the compiler
// vectorises them.

#include <cstddef>
#include <cstdint>
#include <vector>

// The bounds live in single precision, twice as many to a vector as doubles, and stay true
// bounds all the same. A distance measured in single precision between a colour and a centre
// within 0-255 is within 3e-4 of the exact one, so a bound made from a measurement is moved out
// by measure_margin; every later widening adds step_margin to cover its own rounding. A bound
// can only be looser than the exact one, which costs a measurement now and then, never a label.
constexpr float measure_margin = 2e-3f;
constexpr double step_margin = 1e-4;

// Samples are measured thirty-two at a time: their nearest and second nearest distances stay in
// registers while every centre is measured, and the loop over them vectorises whatever the number
// of centres.
constexpr std::size_t rescan_block = 32;

// Cluster tables hold at least this many entries: a table then fills one vector of sixteen
// lanes, from which each lane takes its own cluster's entry by a shuffle.
constexpr std::size_t table_lanes = 16;

// Each cluster's values for screening, in single precision and rounded so that the bounds made
// from them stay true.
struct ClusterTables
{
    void resize(std::size_t n_clusters);

    std::vector<float> red; // the centre
    std::vector<float> green;
    std::vector<float> blue;
    std::vector<float> movement; // how far the centre moved, and a little more
    std::vector<float> others_movement; // how far any other centre moved, and a little more
    std::vector<float> half_gap; // half the distance to the nearest other centre, a little less
};

// Colours in single precision, one array per component.
struct FloatColors
{
    const float *red;
    const float *green;
    const float *blue;
};

// Widens each sample's bounds by how far the centres moved; where they no longer settle its
// label, measures the distance to its own centre for a tighter upper bound, and flags the sample
// if even that does not settle it.
void screen_samples(std::size_t n, std::size_t n_clusters, const ClusterTables &tables,
                    const FloatColors &colors, const std::int32_t *__restrict labels,
                    float *__restrict upper, float *__restrict lower,
                    std::uint8_t *__restrict unsettled);

// Lists the entries whose flag is set, eight flags at a time and without a branch on any of
// them: a flag's branch would be mispredicted as often as not. flags holds a multiple of eight
// entries, the ones past the last clear, and list has room for eight more entries than flags.
std::size_t list_flagged(std::size_t n_flags, const std::uint8_t *__restrict flags,
                         std::uint32_t *__restrict list);

// For each listed colour, the nearest of the centres in single precision (the lowest number on
// a tie), or -1 where the two nearest are too close to call in single precision; and bounds on
// the distances to the nearest and to every other centre. Blocks are always whole: the list and
// the results have room for a block past count, the list naming real colours.
void nearest_centres(std::size_t count, const std::uint32_t *__restrict list,
                     const FloatColors &colors, const float *__restrict centre_red,
                     const float *__restrict centre_green, const float *__restrict centre_blue,
                     std::size_t n_centres, std::int32_t *__restrict nearest,
                     float *__restrict nearest_upper, float *__restrict others_lower);

// Gives each listed sample its new bounds.
void store_bounds(std::size_t count, const std::uint32_t *__restrict list,
                  const float *__restrict nearest_upper, const float *__restrict others_lower,
                  float *__restrict upper, float *__restrict lower);

// Flags the listed samples whose nearest centre is not their cluster, or is too close to call.
void flag_changes(std::size_t count, const std::uint32_t *__restrict list,
                  const std::int32_t *__restrict nearest, const std::int32_t *__restrict label,
                  std::uint8_t *__restrict flags);

#endif // LLOYD_KERNELS_H
