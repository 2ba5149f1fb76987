#ifndef BMP_READER_H
#define BMP_READER_H

#include <QImage>

#include <optional>

class QIODevice;

// Reads an uncompressed bitmap of 24 or 32 bits a pixel, or of 8 bits with a colour table,
// that the device holds from its current position, row by row straight from the file into a
// picture reduced to what the tool needs (see reduction.h). Gives nothing, with the device where
// it was, for any other kind of bitmap (compressed, bit fields, 1, 4 or 16 bits), which Qt's
// reader decodes. declared is the size that the header gives, already checked. Throws ImageError
// when the rows end too soon.
std::optional<QImage> read_bmp(QIODevice &device, QSize declared);

#endif // BMP_READER_H
