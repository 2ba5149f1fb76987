#ifndef OPEN_IMAGE_H
#define OPEN_IMAGE_H

#include "picture/source_image.h"

#include <QIODevice>

class QByteArray;
class QFile;
class QImage;
class QString;

// Decodes the file at path as a PNG, JPEG, GIF, BMP or WebP image, the format told by the
// file's content rather than its name; a large JPEG at a reduced scale. Refuses a file that
// declares more than 256 megapixels before decoding it. Throws ImageError with a description.
// A byte of the path that isn't UTF-8 may be held escaped (decoding/file_name_bytes.h).
SourceImage open_image(const QString &path);

// The same for a path as the system spells it, in bytes that need not be valid UTF-8: the name
// of a file that a QString can't hold.
SourceImage open_image_at(const QByteArray &native_path);

// Opens file for reading, with the given extras (such as Unbuffered), on a path as the system
// spells it, in bytes that need not be valid UTF-8. Throws ImageError in the system's words.
void open_file_at(QFile &file, const QByteArray &native_path, QIODevice::OpenMode extras = {});

// The longest file taken, from a path or standard input alike: the largest picture that a file
// may declare (256 megapixels) stored uncompressed at four bytes a pixel, with 16 MB for its
// headers and profile. No file of an accepted picture is longer, and an endless stream stops here.
constexpr qint64 max_file_bytes = 256'000'000LL * 4 + (16 << 20);

// What open_image does once the file is open: decodes the image that the device holds, from its
// current position. Refuses a file of more than max_file_bytes.
SourceImage decode_image(QIODevice &device);

// An image that comes decoded already (copied by another program), under the checks of a file:
// no more than 256 megapixels, converted to sRGB from the colour space it carries.
SourceImage image_from_pixels(const QImage &pixels);

#endif // OPEN_IMAGE_H
