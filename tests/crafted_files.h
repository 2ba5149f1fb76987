#ifndef CRAFTED_FILES_H
#define CRAFTED_FILES_H

#include <QByteArray>
#include <QImage>

#include <array>
#include <vector>

// Image files that Qt reads but can't write, made byte by byte.
namespace fixtures {

// The JPEG with an Exif segment whose one tag is the orientation (1 to 8), as cameras write it.
QByteArray with_orientation(const QByteArray &jpeg, int orientation);
// An 8-bit grey-and-alpha PNG: the grey level from each pixel's red, and its alpha.
QByteArray grey_alpha_png(const QImage &image);
// An 8-bit RGBA PNG whose rows are stored in Adam7's seven interlaced passes.
QByteArray interlaced_png(const QImage &image);
// A GIF of Indexed8 frames of one size and at most 128 colours, the first frame's colour table
// serving them all; the table entry transparent_index (unless -1) is transparent. Interlaced
// frames hold every eighth line first, then the lines between, in four passes.
QByteArray gif(const std::vector<QImage> &frames, int transparent_index, bool interlaced = false);
// The GIF that gif() writes, on a logical screen of the given size with its first frame placed at
// offset: what lies around the frame is the transparent colour, or else the background colour
// (entry 1 here).
QByteArray on_larger_screen(QByteArray gif, QSize screen, QPoint offset);
// The GIF that gif() writes, its first frame declared as the given size whatever its data holds.
QByteArray with_frame_size(QByteArray gif, QSize frame);
// The GIF that gif() writes, its first frame's LZW minimum code size declared as the given one
// (gif() writes 7).
QByteArray with_code_size(QByteArray gif, int code_size);
// A CMYK JPEG as Adobe's programs write it, values stored inverted (255 is no ink): each 8 x 8
// block one flat colour, blocks row by row, blocks_across to a row.
QByteArray cmyk_jpeg(const std::vector<std::array<quint8, 4>> &blocks, int blocks_across);
// How bitmap() stores a picture.
struct BitmapKind
{
    int bits = 24; // 1, 4 and 8 take an Indexed8 picture of at most 2^bits colours
    // Masks in the header: at 16 bits red 5, green 6 and blue 5 bits; at 32 bits the channels
    // in the order opposite to the usual one's, and alpha in a header of 108 bytes or more.
    // Otherwise 5 bits a channel at 16 bits, and an unused fourth byte at 32.
    bool bit_fields = false;
    int header_size = 40; // 40, 64 (OS/2), 108 or 124
    bool top_down = false;
    // At 4 and 8 bits: runs of one index, and stretches of others stored as they are, each row
    // ending with its mark, the bitmap with its own.
    bool run_length = false;
};

// A BMP of the picture, most of whose kinds Qt reads but does not write. At 8 bits or fewer the
// picture is Indexed8, its colour table the file's.
QByteArray bitmap(const QImage &image, BitmapKind kind);
// A BMP of the given kind whose pixel data is rows, as they are.
QByteArray bitmap_file(QSize size, const BitmapKind &kind, const QList<QRgb> &colors,
                       const QByteArray &rows);
// An animated WebP of opaque frames of one size, each frame lossless.
QByteArray animated_webp(const std::vector<QImage> &frames);
// The WebP that animated_webp() writes, its canvas declared as the given size.
QByteArray with_canvas(QByteArray animated_webp, QSize canvas);

} // namespace fixtures

#endif // CRAFTED_FILES_H
