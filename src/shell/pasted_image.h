#ifndef PASTED_IMAGE_H
#define PASTED_IMAGE_H

#include "picture/source_image.h"

class QMimeData;

// The image in what was copied: the bytes of a PNG, JPEG, GIF, BMP or WebP image, decoded as a
// file of them would be, or else the pixels that the platform made of the copied image. Throws
// ImageError when it holds no image, or one that can't be opened.
SourceImage pasted_image(const QMimeData *copied);

#endif // PASTED_IMAGE_H
