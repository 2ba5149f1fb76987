#ifndef WEBP_READER_H
#define WEBP_READER_H

#include "orientation.h"

class QByteArray;

// What a WebP file's first bytes declare: its canvas size (an animation's VP8X canvas), read by
// libwebp without decoding or allocating a pixel, and the length of the file by its RIFF header.
struct WebpHeader
{
    QSize canvas;
    qint64 file_size = 0;
    bool animated = false;
};

// From the file's first bytes, which hold its first chunk at least. Throws ImageError for a
// header that libwebp can't read.
WebpHeader read_webp_header(const QByteArray &start);

// Decodes the WebP file through libwebp at full size, once, its rows reduced as they are finished
// (or, where that can't be, in strips of at most max_webp_strip_pixels; a picture of more than
// max_webp_strips of them is scaled by libwebp first), as the other formats' rows are (see
// reduction.h); of an animation, the first frame. The picture carries the
// file's ICC profile, if any, for a conversion to sRGB, and comes with the turn of its EXIF
// chunk's orientation. declared is the header's canvas, already checked. Throws ImageError for a
// damaged or cut-short file, and for a first frame that libwebp would hold whole beyond
// max_held_by_libwebp bytes: a lossless one (4 bytes a pixel), or the transparency of a lossy one
// (1 byte a pixel), however it is cropped.
constexpr qint64 max_held_by_libwebp = 64'000'000;
// A file read in part (partial) holds the first frame of an animation and what comes before it.
StoredPicture read_webp(const QByteArray &file, QSize declared, bool partial);

#endif // WEBP_READER_H
