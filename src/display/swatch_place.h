#ifndef SWATCH_PLACE_H
#define SWATCH_PLACE_H

#include <QImage>

// The picture with one swatch's pixels as they are and the rest dimmed: where that colour lies.
// picture: the preview's pixels; swatch_map: the clustered picture, each pixel its swatch's index
// (see PaletteExtraction), brought to the picture's size here.
QImage swatch_place(const QImage &picture, const QImage &swatch_map, int swatch);

#endif // SWATCH_PLACE_H
