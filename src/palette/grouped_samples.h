#ifndef GROUPED_SAMPLES_H
#define GROUPED_SAMPLES_H

#include <cstdint>
#include <utility>
#include <vector>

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

#endif // GROUPED_SAMPLES_H
