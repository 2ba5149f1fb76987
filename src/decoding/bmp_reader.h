#ifndef BMP_READER_H
#define BMP_READER_H

#include <QImage>

class QIODevice;
struct BmpHeader;

// Reads a bitmap that the device holds from its current position, row by row straight from the
// file into a picture reduced to what the tool needs (see reduction.h): uncompressed at 1, 2, 4,
// 8, 16, 24 or 32 bits a pixel, run-length encoded at 4 or 8, or with bit fields at 16 or 32
// (with alpha when the header has an alpha mask), its rows stored bottom up or top down. header
// is the file's, read at the same position, its size already checked. Throws ImageError when the
// rows end too soon, or for a kind it does not read (a JPEG or PNG inside, OS/2's Huffman coding
// or 24-bit run lengths, 64 bits a pixel, a header of no known kind), saying which.
QImage read_bmp(QIODevice &device, const BmpHeader &header);

// Where the rows of the bitmap begin, from the start of the file: at the pixel offset, or where
// the headers, masks and colour table end when the offset points inside them. Throws ImageError
// for a kind of bitmap that the reader doesn't take, saying which, or when the file ends inside
// its colour table or masks.
qint64 bmp_rows_at(const BmpHeader &header);

#endif // BMP_READER_H
