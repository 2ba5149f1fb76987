#ifndef REDUCTION_H
#define REDUCTION_H

#include <QSize>

#include <algorithm>
#include <cstddef>

#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// A picture is decoded no smaller than this on its longer side: twice the preview's longest
// side, so that neither the preview nor the clustering (150 px) ever lacks detail.
constexpr int min_decoded_side = 600;
// A WebP is decoded in strips of at most this many pixels (64 MB), at most max_webp_strips of
// them (each costs the decoding down to its end); a larger one is scaled by libwebp first.
constexpr double max_webp_strip_pixels = 16'000'000;
constexpr int max_webp_strips = 8;
// A WebP's rows are decoded into a ring of this many bytes (see row_ring.h: 700 rows 6,000 px
// wide), the file given to libwebp a part of between these many bytes at a time.
constexpr long long webp_ring_bytes = 16 << 20;
constexpr std::size_t min_webp_part_bytes = 4 << 10;
constexpr std::size_t max_webp_part_bytes = 1 << 20;
#else
// The fuzzer's pictures are small (its seeds are 24 x 16): reduced all the same, so that it
// reaches the reduction's partial blocks, interlaced passes and libwebp's scaling.
constexpr int min_decoded_side = 8;
constexpr double max_webp_strip_pixels = 256;
constexpr int max_webp_strips = 8;
// Rings of a few rows and small parts of the file, so that both the incremental decode and its
// way back to strips are taken.
constexpr long long webp_ring_bytes = 8 << 10;
constexpr std::size_t min_webp_part_bytes = 16;
constexpr std::size_t max_webp_part_bytes = 256;
#endif

// The largest whole factor that keeps the longer side of the reduced picture at least
// min_decoded_side; 1 for a picture that is no larger than twice that.
constexpr int reduction_factor(QSize size)
{
    return std::max(1, std::max(size.width(), size.height()) / min_decoded_side);
}

// The size of the picture reduced by factor, partial blocks at the edges counting as pixels.
constexpr QSize reduced_size(QSize size, int factor)
{
    return { (size.width() + factor - 1) / factor, (size.height() + factor - 1) / factor };
}

#endif // REDUCTION_H
