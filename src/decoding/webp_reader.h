#ifndef WEBP_READER_H
#define WEBP_READER_H

#include "orientation.h"

class QIODevice;

// Decodes the WebP file that the device holds, from its current position, through libwebp's own
// scaling straight to a longer side of min_decoded_side (see reduction.h); of an animation, the
// first frame. The picture carries the file's ICC profile, if any, for a conversion to sRGB,
// and comes with the turn of its EXIF chunk's orientation.
// declared is the canvas size that the file's header gives, already checked. Throws ImageError
// for a damaged or cut-short file.
StoredPicture read_webp(QIODevice &device, QSize declared);

#endif // WEBP_READER_H
