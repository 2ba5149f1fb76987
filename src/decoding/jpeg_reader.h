#ifndef JPEG_READER_H
#define JPEG_READER_H

#include <QByteArray>
#include <QSize>

class QIODevice;

// A JPEG is decoded by Qt's reader, which libjpeg's DCT scaling makes quick at a reduced size;
// these are what the tool adds around it.

// Whether the JPEG that the device holds from its position has all its markers from SOI to EOI:
// every segment whole, every scan followed by a marker. Qt's reader decodes a file cut short
// without complaint and fills what is missing with grey, a colour that is not in the picture.
// Reads on from the position.
bool jpeg_is_complete(QIODevice &device);

// What a JPEG's header says of its colours: the ICC profile that its APP2 segments carry, its
// pieces joined in their order (empty for none, or for pieces missing: Qt's reader drops a
// profile that it can't apply, bytes and all), and the number of components of its frame (1 for
// grey, 3 for colour, 4 for inks; 0 where no frame header comes before the first scan), and
// what libjpeg holds of the whole picture at once: a progressive JPEG's DCT coefficients, 2
// bytes each (for a colour photo, 3 bytes a pixel; 0 for a sequential JPEG, decoded row by row).
struct JpegColors
{
    QByteArray icc;
    int components = 0;
    qint64 held_whole_bytes = 0;
};

// Reads on from the position, up to the first scan.
JpegColors jpeg_colors(QIODevice &device);

// The size to decode a JPEG at: libjpeg's DCT scaling gives a half, a quarter or an eighth of
// the size at a fraction of the cost of a full decode; the smallest that keeps enough detail
// wins. Qt's reader picks the scale by dividing the file's size by the size asked for, rounded
// down: asked for the scaled size rounded down, it picks exactly that scale. Asked for the
// size rounded up, it would pick the next larger scale and then resample, at twice the time.
QSize jpeg_decoding_size(QSize declared);

// What libjpeg divides each side by to decode at that size: 1, 2, 4 or 8.
int jpeg_scale_denominator(QSize declared);

#endif // JPEG_READER_H
