#ifndef EXTRACT_COLORS_H
#define EXTRACT_COLORS_H

#include "clustering/kmeans_types.h"
#include "palette.h"

#include <QImage>
#include <QSize>

class SourceImage;

constexpr int default_color_count = 10;

// The n_colors dominant colours of the image, the one that covers the most pixels first; a
// picture of fewer distinct colours gives each of them once.
// Throws ImageError when the image can't be converted or has fewer pixels than colours (pixels
// less than half opaque don't count).
std::vector<RgbColor> extract_colors(const SourceImage &image, int n_colors = default_color_count);

// A palette, each swatch with the pixels of its colour's cluster (the counts that ordered it),
// and the figures of the clustering that made it, for measuring its quality.
struct PaletteExtraction
{
    Palette palette;
    double inertia = 0.0; // sum of squared distances from each pixel to its cluster's centre
    int iterations = 0; // Lloyd iterations of all initialisations together
    // The picture as it was clustered, each pixel the index of its cluster's swatch in the
    // palette (Format_Grayscale8), no_swatch where the pixel took no part: where each colour lies.
    QImage swatch_map;
};

// In a swatch map, a pixel too transparent to take part in the palette.
constexpr uchar no_swatch = 255;

// What extract_colors does, with each colour's share and the clustering's figures. The
// clustering's runs share out among at most clustering_threads threads (0: one a core); the
// palette is the same whatever their number.
PaletteExtraction extract_palette(const SourceImage &image, int n_colors = default_color_count,
                                  unsigned clustering_threads = 0);

// The size at which an image is clustered: fitted within 150 x 150, keeping its aspect ratio as
// closely as whole pixels allow, never enlarged and no side below 1.
QSize clustering_size(QSize image_size);

// Each colour of an RGB32 or ARGB32 image once, with the number of pixels that have it: the
// clustering then does its work per colour instead of per pixel. Pixels less than half opaque
// are left out.
ColorSamples distinct_colors(const QImage &image);

#endif // EXTRACT_COLORS_H
