#ifndef IMAGE_INTEGRITY_H
#define IMAGE_INTEGRITY_H

class QByteArray;
class QIODevice;

// Throws ImageError when a JPEG, GIF or BMP file ends before its picture does. Their readers
// decode such a file without complaint and fill what is missing with grey or nothing, colours
// that are not in the picture; PNG and WebP readers fail on their own. Reads the file from its
// current position and leaves it there.
void check_integrity(const QByteArray &format, QIODevice &file);

#endif // IMAGE_INTEGRITY_H
