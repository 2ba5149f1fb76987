#ifndef CRAFTED_FILES_H
#define CRAFTED_FILES_H

#include <QByteArray>
#include <QImage>

#include <array>
#include <utility>
#include <vector>

// Image files that Qt reads but can't write, made byte by byte.
namespace fixtures {

// The file with Exif data whose one tag is the orientation (1 to 8): a JPEG's segment, as
// cameras write it, a PNG's eXIf chunk before the pixels, or a WebP's EXIF chunk (the file made
// an extended one).
QByteArray with_orientation(const QByteArray &file, int orientation);
// The JPEG with a segment of the given marker and data right after its start-of-image marker,
// before any other.
QByteArray with_jpeg_segment(const QByteArray &jpeg, quint8 marker, const QByteArray &data);
// The PNG with an iCCP chunk of the ICC profile, before the pixels; the JPEG with the profile
// in APP2 segments, cut in as many pieces as they need; the WebP made an extended one with an
// ICCP chunk; or the bitmap of a version 5 header with the profile embedded after its rows.
QByteArray with_icc_profile(const QByteArray &file, const QByteArray &profile);
// A profile of 2 KB, mostly zeros, whose one table (an A2B0 tag of lutAtoBType) declares points of 15
// outputs and holds none of them: of RGB, 255 x 255 x 255 points (half a gigabyte in memory); of
// CMYK, 60 a side (389 MB).
enum class ProfileBomb { rgb, cmyk };
QByteArray lut_profile_bomb(ProfileBomb kind);
// The PNG with compressed text chunks (zTXt), each of which inflates to 7.9 MB (just under libpng's limit), before its pixels
// or after them.
QByteArray with_compressed_text(const QByteArray &png, int chunks, bool before_pixels);
// The profile with its header's colour space signature replaced.
QByteArray with_color_space(QByteArray profile, quint32 signature);
// The JPEG with a comment segment right after the start-of-image marker, followed by stray bytes
// that no segment counts, as some photo editors write them.
QByteArray with_stray_bytes(const QByteArray &jpeg);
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
    int bits = 24; // 1, 2, 4 and 8 take an Indexed8 picture of at most 2^bits colours
    // Masks in the header: at 16 bits red 5, green 6 and blue 5 bits; at 32 bits the channels
    // in the order opposite to the usual one's, and alpha in a header of 108 bytes or more.
    // Otherwise 5 bits a channel at 16 bits, and an unused fourth byte at 32.
    bool bit_fields = false;
    int header_size = 40; // 40, 52, 56, 64 (OS/2), 108 or 124
    bool top_down = false;
    // At 4 and 8 bits: runs of one index, and stretches of others stored as they are, each row
    // ending with its mark, the bitmap with its own.
    bool run_length = false;
    // Other masks for bit fields (red, green, blue, alpha), in a header of 56 bytes or more for
    // alpha, or after a 40-byte one as alpha bit fields; none for the ones of bit_fields.
    std::array<quint32, 4> masks{};
};

// A BMP of the picture, most of whose kinds Qt reads but does not write. At 8 bits or fewer the
// picture is Indexed8, its colour table the file's.
QByteArray bitmap(const QImage &image, BitmapKind kind);
// A one-row BMP of the given kind (16 or 32 bits) of the pixels as they are stored.
QByteArray bitmap_of_pixels(const BitmapKind &kind, const std::vector<quint32> &pixels);
// One of the oldest OS/2 bitmaps (a 12-byte header, three-byte colour entries) of the picture:
// at 8 bits or fewer the picture is Indexed8, its colour table the file's, as short as it is.
QByteArray core_bitmap(const QImage &image, int bits);
// A BMP of the given kind whose pixel data is rows, as they are.
QByteArray bitmap_file(QSize size, const BitmapKind &kind, const QList<QRgb> &colors,
                       const QByteArray &rows);
// An animated WebP of opaque frames of one size, each frame lossless.
QByteArray animated_webp(const std::vector<QImage> &frames);
// The WebP that animated_webp() writes, its canvas declared as the given size.
QByteArray with_canvas(QByteArray animated_webp, QSize canvas);

} // namespace fixtures

#endif // CRAFTED_FILES_H
