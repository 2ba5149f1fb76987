#ifndef JPEG_MARKERS_H
#define JPEG_MARKERS_H

#include <QByteArray>

class QIODevice;

// The tool's own walks through a JPEG's markers, before libjpeg decodes it: whether the file is
// whole, and what its segments say that libjpeg leaves to its caller.

// Whether the JPEG that the device holds from its position has all its markers from SOI to EOI:
// every segment whole, every scan followed by a marker. libjpeg decodes a file cut short with a
// warning and fills what is missing with grey, a colour that is not in the picture. Reads on
// from the position.
bool jpeg_is_complete(QIODevice &device);

// What the segments before a JPEG's first scan say, found as libjpeg finds them.
struct JpegSegments
{
    // The ICC profile that its APP2 segments carry, its pieces joined in the order of their
    // numbers (empty for none, or for pieces missing): what LittleCMS and the check of its colour
    // model read.
    QByteArray icc;
    // The same segments joined as Qt's reader joined them for QColorSpace, which the tool still
    // gives it so that every colour space stays what it was: in the order of the file whatever
    // their numbers, leaving out any piece of 132 bytes or fewer (so a short last piece, and the
    // profile with it, is lost).
    QByteArray icc_in_file_order;
    // Its APP1 segments joined in their order, where that begins with Exif's header (the picture
    // is turned by the orientation tag of this data), else empty.
    QByteArray exif;
    // The number of components of its frame: 1 for grey, 3 for colour, 4 for inks; 0 where no
    // frame header comes before the first scan.
    int components = 0;
    // What libjpeg holds of the whole picture at once: a progressive JPEG's DCT coefficients, 2
    // bytes each (for a colour photo, 3 bytes a pixel; 0 for a sequential JPEG, decoded row by
    // row).
    qint64 held_whole_bytes = 0;
};

// Reads on from the position, up to the first scan.
JpegSegments jpeg_segments(QIODevice &device);

#endif // JPEG_MARKERS_H
