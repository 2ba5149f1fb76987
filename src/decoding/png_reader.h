#ifndef PNG_READER_H
#define PNG_READER_H

#include "orientation.h"

class QIODevice;

// Decodes the PNG file that the device holds, from its current position, row by row into a
// picture reduced to what the tool needs (see reduction.h), with its colour space (ICC profile,
// sRGB, or gamma and chromaticities) set for a conversion to sRGB, and the turn of its eXIf
// chunk's orientation. declared is the size that the
// file's header gives, already checked. Throws ImageError for a damaged or cut-short file.
StoredPicture read_png(QIODevice &device, QSize declared);

// The size that the PNG's header chunk (IHDR, first in the file) declares, read from the device's
// position without moving it, and without libpng or Qt's reader, which read on through the chunks
// after it; invalid for a file that doesn't start with one.
QSize png_declared_size(QIODevice &device);

// Whether every chunk of the PNG that the device holds from its position, up to its end chunk,
// fits in the file: libpng (Qt's reader's as the tool's) allocates a chunk's declared length
// before reading it, up to 2 GB for a file of a hundred bytes, and a text chunk after the image
// data is read as the rest are. Reads on from the position.
bool png_chunks_fit(QIODevice &device);

#endif // PNG_READER_H
