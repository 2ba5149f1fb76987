#ifndef LIBJPEG_FILES_H
#define LIBJPEG_FILES_H

#include <QByteArray>
#include <QImage>

// JPEGs of the kinds that Qt's writer doesn't make, written by libjpeg itself.
namespace fixtures {

// How libjpeg_file stores a picture.
struct JpegKind
{
    // What the file stores: colours as YCbCr (the usual) or as RGB (Adobe's RGB-coded files),
    // grey, or inks as CMYK or YCCK.
    enum class Colors { ycbcr, rgb, grey, cmyk, ycck };
    Colors colors = Colors::ycbcr;
    int quality = 90;
    // For YCbCr, the sampling factors of luma, the colour planes' being 1: 2 x 2 is 4:2:0,
    // 1 x 1 is 4:4:4.
    int luma_across = 2;
    int luma_down = 2;
    bool progressive = false;
    bool arithmetic = false;
    // A restart marker after every this many rows of blocks; none for 0.
    int restart_rows = 0;
    // For inks, Adobe's marker, which YCCK needs and which says the inks are stored inverted.
    bool adobe_marker = true;
};

// The picture written by libjpeg: its colours (grey, for a grey kind), or for inks its four bytes
// a pixel (a 32-bit format), taken as C, M, Y and K in the order of memory and stored as they
// are.
QByteArray libjpeg_file(const QImage &pixels, const JpegKind &kind);

} // namespace fixtures

#endif // LIBJPEG_FILES_H
