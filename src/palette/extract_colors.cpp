#include "extract_colors.h"

#include "clustering/kmeans.h"
#include "picture/image_error.h"
#include "picture/source_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace {

// The clustering sees at most this many pixels a side, whatever the size of the image.
constexpr int max_cluster_side = 150;
// The best of ten runs, from a fixed seed: one image always gives the same palette.
constexpr int kmeans_runs = 10;
constexpr std::uint64_t kmeans_seed = 42;
// Pixels less than half opaque take no part: they show more of what lies behind than of their
// own colour.
constexpr int min_alpha = 128;

// The pixels resampled to the clustering size of the image's own size (they may have been
// decoded smaller). Qt resamples transparent images premultiplied, so that the hidden colour of
// a transparent pixel never bleeds into its neighbours; the result is un-premultiplied again.
QImage reduced(const SourceImage &image)
{
    const QImage &pixels = image.rgb();
    const QSize size = clustering_size(image.size());
    if (size == pixels.size())
        return pixels;
    QImage small = pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull())
        throw ImageError(QStringLiteral("Not enough memory to reduce the image"));
    return small.convertToFormat(pixels.format());
}

// Truncates towards zero: the centres lie within 0-255, so 99.8 gives 99.
RgbColor truncated(const ColorPoint &centre)
{
    return { int(centre[0]), int(centre[1]), int(centre[2]) };
}

// BT.601 luma weights applied to squared components.
double perceived_brightness(const RgbColor &color)
{
    return std::sqrt(0.299 * color.red * color.red + 0.587 * color.green * color.green
                     + 0.114 * color.blue * color.blue);
}

std::vector<long long> cluster_counts(const KMeansResult &clusters, const ColorSamples &distinct)
{
    std::vector<long long> counts(clusters.centres.size(), 0);
    for (std::size_t i = 0; i < clusters.labels.size(); ++i)
        counts[clusters.labels[i]] += static_cast<long long>(distinct.counts[i]);
    return counts;
}

// Most pixels first; among equal counts the darker first; otherwise cluster order.
std::vector<std::size_t> palette_order(const std::vector<RgbColor> &colors,
                                       const std::vector<long long> &counts)
{
    std::vector<double> brightness(colors.size());
    std::transform(colors.begin(), colors.end(), brightness.begin(), perceived_brightness);
    std::vector<std::size_t> sorted_indices(colors.size());
    std::iota(sorted_indices.begin(), sorted_indices.end(), 0);
    std::stable_sort(sorted_indices.begin(), sorted_indices.end(),
                     [&](std::size_t a, std::size_t b) {
                         if (counts[a] != counts[b])
                             return counts[a] > counts[b];
                         return brightness[a] < brightness[b];
                     });
    return sorted_indices;
}

template <typename T>
std::vector<T> in_order(const std::vector<T> &values, const std::vector<std::size_t> &order)
{
    std::vector<T> ordered;
    ordered.reserve(order.size());
    for (const std::size_t index : order)
        ordered.push_back(values[index]);
    return ordered;
}

// Sorts 24-bit colours by two counting passes over twelve bits each: a few passes over the
// pixels instead of a comparison sort's many.
void sort_colors(std::vector<QRgb> &colors)
{
    constexpr int digit_bits = 12;
    constexpr QRgb digit_mask = (1u << digit_bits) - 1;
    std::vector<QRgb> sorted(colors.size());
    std::vector<std::size_t> starts(std::size_t(1) << digit_bits);
    for (const int shift : { 0, digit_bits }) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const QRgb color : colors)
            ++starts[(color >> shift) & digit_mask];
        std::exclusive_scan(starts.begin(), starts.end(), starts.begin(), std::size_t(0));
        for (const QRgb color : colors)
            sorted[starts[(color >> shift) & digit_mask]++] = color;
        colors.swap(sorted);
    }
}

// The colours of the pixels that take part, without their alpha.
std::vector<QRgb> opaque_pixels(const QImage &image)
{
    std::vector<QRgb> pixels(std::size_t(image.width()) * image.height());
    const auto color_only = [](QRgb pixel) { return pixel & RGB_MASK; };
    if (image.format() != QImage::Format_ARGB32) {
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            std::transform(row, row + image.width(),
                           pixels.begin() + std::ptrdiff_t(y) * image.width(), color_only);
        }
        return pixels;
    }
    // Every pixel is written, and the count moves on past those that take part: no branch.
    std::size_t taken = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            pixels[taken] = color_only(row[x]);
            taken += std::size_t(qAlpha(row[x]) >= min_alpha);
        }
    }
    pixels.resize(taken);
    return pixels;
}

// A picture of fewer distinct colours than clusters has each of them as a cluster of its own:
// k-means would leave clusters empty, each showing a colour that the picture doesn't have.
KMeansResult one_cluster_per_color(const ColorSamples &distinct)
{
    KMeansResult clusters;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        clusters.centres.push_back({ distinct.red[i], distinct.green[i], distinct.blue[i] });
        clusters.labels.push_back(int(i));
    }
    return clusters;
}

KMeansResult clusters_of(const ColorSamples &distinct, int n_colors, unsigned threads)
{
    if (distinct.size() < std::size_t(n_colors))
        return one_cluster_per_color(distinct);
    const KMeansSettings settings{
        .n_clusters = n_colors, .n_init = kmeans_runs, .seed = kmeans_seed, .max_threads = threads
    };
    return kmeans(distinct, settings);
}

// The position in the palette of each cluster.
std::vector<uchar> swatch_of_cluster(const std::vector<std::size_t> &order)
{
    std::vector<uchar> swatch(order.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        swatch[order[position]] = uchar(position);
    return swatch;
}

// Each clustered pixel's cluster, as the clustering assigned its colour: the distinct colours
// are in ascending order, so a pixel finds its own by a binary search.
QImage swatch_map_of(const QImage &pixels, const ColorSamples &distinct,
                     const std::vector<int> &labels, const std::vector<uchar> &swatch_of)
{
    std::vector<QRgb> keys(distinct.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = qRgb(int(distinct.red[i]), int(distinct.green[i]), int(distinct.blue[i]))
                & RGB_MASK;
    const bool has_alpha = pixels.format() == QImage::Format_ARGB32;
    QImage map(pixels.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        uchar *out = map.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            if (has_alpha && qAlpha(row[x]) < min_alpha) {
                out[x] = no_swatch;
                continue;
            }
            const auto found = std::lower_bound(keys.begin(), keys.end(), row[x] & RGB_MASK);
            out[x] = swatch_of[std::size_t(labels[std::size_t(found - keys.begin())])];
        }
    }
    return map;
}

} // namespace

ColorSamples distinct_colors(const QImage &image)
{
    Q_ASSERT(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
    std::vector<QRgb> pixels = opaque_pixels(image);
    sort_colors(pixels);

    // One entry per run of equal colours, filled without a branch: runs are short (a colour is
    // seldom on more than a few pixels), so a branch on each run's end would often be wrong.
    // Each entry's count starts as where its run ends, and becomes the run's length after.
    std::size_t n_distinct = pixels.empty() ? 0 : 1;
    for (std::size_t i = 1; i < pixels.size(); ++i)
        n_distinct += std::size_t(pixels[i] != pixels[i - 1]);
    ColorSamples distinct;
    distinct.resize(n_distinct);
    for (std::size_t i = 0, entry = 0; i < pixels.size(); ++i) {
        entry += std::size_t(i > 0 && pixels[i] != pixels[i - 1]);
        distinct.red[entry] = qRed(pixels[i]);
        distinct.green[entry] = qGreen(pixels[i]);
        distinct.blue[entry] = qBlue(pixels[i]);
        distinct.counts[entry] = double(i + 1);
    }
    for (std::size_t entry = n_distinct; entry-- > 1;)
        distinct.counts[entry] -= distinct.counts[entry - 1];
    return distinct;
}

QSize clustering_size(QSize image_size)
{
    const double scale = std::min(double(max_cluster_side) / image_size.width(),
                                  double(max_cluster_side) / image_size.height());
    if (scale >= 1.0)
        return image_size;
    return { std::max(1, int(std::lround(image_size.width() * scale))),
             std::max(1, int(std::lround(image_size.height() * scale))) };
}

std::vector<RgbColor> extract_colors(const SourceImage &image, int n_colors)
{
    return colors_of(extract_palette(image, n_colors).palette);
}

PaletteExtraction extract_palette(const SourceImage &image, int n_colors,
                                  unsigned clustering_threads)
{
    const QImage pixels = reduced(image);
    const ColorSamples distinct = distinct_colors(pixels);
    // The pixels that take part: a transparent image may have too few even where it is large.
    const auto pixel_count =
            qint64(std::accumulate(distinct.counts.begin(), distinct.counts.end(), 0.0));
    if (pixel_count < n_colors)
        throw ImageError(QStringLiteral("Image too small: %1 pixels, at least %2 needed")
                                 .arg(pixel_count)
                                 .arg(n_colors));

    const KMeansResult clusters = clusters_of(distinct, n_colors, clustering_threads);

    std::vector<RgbColor> colors(clusters.centres.size());
    std::transform(clusters.centres.begin(), clusters.centres.end(), colors.begin(), truncated);
    const std::vector<long long> counts = cluster_counts(clusters, distinct);
    const std::vector<std::size_t> order = palette_order(colors, counts);
    return { palette_of(in_order(colors, order), in_order(counts, order)), clusters.inertia,
             clusters.iterations,
             swatch_map_of(pixels, distinct, clusters.labels, swatch_of_cluster(order)) };
}
