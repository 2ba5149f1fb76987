#ifndef WEBP_READER_H
#define WEBP_READER_H

#include "orientation.h"

class QByteArray;

// The canvas size that a WebP file's header declares (an animation's VP8X canvas), read by libwebp
// without decoding or allocating a pixel. Throws ImageError for a header that libwebp can't read.
QSize webp_canvas_size(const QByteArray &file);

// Decodes the WebP file through libwebp at full size, in strips of at most max_whole_webp_pixels
// (a picture of more than max_webp_strips of them scaled by libwebp first), each reduced as the
// other formats' rows are (see reduction.h); of an animation, the first frame. The picture carries the
// file's ICC profile, if any, for a conversion to sRGB, and comes with the turn of its EXIF
// chunk's orientation. declared is webp_canvas_size(file), already checked. Throws ImageError
// for a damaged or cut-short file.
StoredPicture read_webp(const QByteArray &file, QSize declared);

#endif // WEBP_READER_H
