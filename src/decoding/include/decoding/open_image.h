#ifndef OPEN_IMAGE_H
#define OPEN_IMAGE_H

#include "picture/source_image.h"

class QImage;
class QIODevice;
class QString;

// Decodes the file at path as a PNG, JPEG, GIF, BMP or WebP image, the format told by the
// file's content rather than its name; a large JPEG at a reduced scale. Refuses a file that
// declares more than 256 megapixels before decoding it. Throws ImageError with a description.
SourceImage open_image(const QString &path);

// What open_image does once the file is open: decodes the image that the device holds, from its
// current position.
SourceImage decode_image(QIODevice &device);

// An image that comes decoded already (copied by another program), under the checks of a file:
// no more than 256 megapixels, converted to sRGB from the colour space it carries.
SourceImage image_from_pixels(const QImage &pixels);

#endif // OPEN_IMAGE_H
