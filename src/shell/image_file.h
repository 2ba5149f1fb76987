#ifndef IMAGE_FILE_H
#define IMAGE_FILE_H

#include "source_image.h"

class QString;

// Decodes the file at path as a PNG, JPEG, GIF, BMP or WebP image, the format told by the
// file's content rather than its name; a large JPEG at a reduced scale. Refuses a file that
// declares more than 256 megapixels before decoding it. Throws ImageError with a description.
SourceImage open_image(const QString &path);

#endif // IMAGE_FILE_H
