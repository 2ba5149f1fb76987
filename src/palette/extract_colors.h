#ifndef EXTRACT_COLORS_H
#define EXTRACT_COLORS_H

#include "palette.h"

#include <QSize>

class SourceImage;

constexpr int default_color_count = 10;

// The n_colors dominant colours of the image, the one that covers the most pixels first.
// Throws ImageError when the image can't be converted or has fewer pixels than colours.
Palette extract_colors(const SourceImage &image, int n_colors = default_color_count);

// The size at which an image is clustered: fitted within 150 x 150, keeping its aspect ratio as
// closely as whole pixels allow, never enlarged and no side below 1.
QSize clustering_size(QSize image_size);

#endif // EXTRACT_COLORS_H
