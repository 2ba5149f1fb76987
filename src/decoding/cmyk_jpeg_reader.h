#ifndef CMYK_JPEG_READER_H
#define CMYK_JPEG_READER_H

#include <QImage>

class QIODevice;

// The inks of a CMYK (or YCCK) JPEG as libjpeg decodes them, before any conversion: JpegReader,
// as Qt's reader did, folds the black into the other three with a formula, and what it gives
// can't be taken back to the inks that the file's CMYK profile describes.
struct CmykPixels
{
    // Four bytes a pixel in the file's order, C, M, Y, K, in an image of Format_RGB32's size;
    // null when the file holds no CMYK.
    QImage inks;
    // Adobe's applications store each ink inverted (255 for none) and mark the file so.
    bool inverted = false;
};

// Decodes the JPEG that the device holds from its position, libjpeg's DCT scaling dividing each
// side by scale_denominator (1, 2, 4 or 8). Throws ImageError for a file libjpeg refuses.
CmykPixels read_cmyk_jpeg(QIODevice &device, int scale_denominator);

#endif // CMYK_JPEG_READER_H
