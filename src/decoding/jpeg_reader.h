#ifndef JPEG_READER_H
#define JPEG_READER_H

#include "jpeg_decompressor.h"

#include <QImage>
#include <QSize>

class QIODevice;
struct JpegSegments;

// The size to decode a JPEG at: libjpeg's DCT scaling gives a half, a quarter or an eighth of
// the size at a fraction of the cost of a full decode; the smallest that keeps enough detail
// wins, rounded down. libjpeg rounds a scaled side up, so an odd side comes out one pixel
// longer and is brought to this size by Qt's smooth scaling (see JpegReader).
QSize jpeg_decoding_size(QSize declared);

// What libjpeg divides each side by to decode at that size: 1, 2, 4 or 8.
int jpeg_scale_denominator(QSize declared);

// A JPEG decoded by libjpeg pixel for pixel as Qt 6.4's JPEG reader decoded it, which the
// tool's palettes were made from: the same settings of libjpeg, the same conversion of inks to
// RGB, the same smooth scaling to a size between libjpeg's eighths.
class JpegReader
{
public:
    // Reads the header of the JPEG that the device holds from its position. Throws ImageError
    // for a header that libjpeg refuses.
    explicit JpegReader(QIODevice &device);

    // The size of the stored pixels, as the header declares it.
    QSize declared_size() const;

    // The stored pixels at the given size, at most the declared one, as Qt's reader gave them:
    // grey as Format_Grayscale8, colours and inks as Format_RGB32, with the colour space that
    // QColorSpace makes of the segments' profile. Throws ImageError for pixels that libjpeg
    // can't decode.
    QImage read(QSize size, const JpegSegments &segments);

private:
    QImage decoded(QSize size);

    JpegDecompressor decompressor;
};

#endif // JPEG_READER_H
