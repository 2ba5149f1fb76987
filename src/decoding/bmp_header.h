#ifndef BMP_HEADER_H
#define BMP_HEADER_H

#include <QByteArray>
#include <QSize>

#include <array>
#include <optional>

class QIODevice;

// A bitmap's file header and information header, read once for the picture's size, for the check
// that its rows are all there, and for its reader.
struct BmpHeader
{
    static constexpr int file_header_size = 14;
    static constexpr int core_header_size = 12; // the oldest OS/2 bitmaps, with 16-bit sizes
    static constexpr quint32 info_header_size = 40; // BITMAPINFOHEADER, the masks after it
    static constexpr quint32 v5_header_size = 124;
    // The compressions whose rows are stored as they are, which the size check and the reader
    // both tell apart.
    static constexpr quint32 uncompressed = 0;
    static constexpr quint32 bit_fields = 3;
    static constexpr quint32 alpha_bit_fields = 6;

    // The file's first bytes: the headers, and the masks and colour table that may follow them.
    QByteArray bytes;
    qint64 pixel_offset = 0; // as the header states it, from the start of the file
    qint64 header_size = 0;
    QSize size; // the height's magnitude
    bool top_down = false; // the header's height is negative
    int bits = 0;
    quint32 compression = 0;
    qint64 image_size = 0; // the size of the compressed data; 0 where it is not needed
    // How many colours the table holds, 0 for as many as the depth reaches (and for the headers
    // too short to hold the count); nothing when the file ends inside the field.
    std::optional<quint32> colors_used;
    // The red, green, blue and alpha masks, where they sit for bit fields: right after the first
    // version's header, inside the later ones. Each is nothing when the file ends before it.
    std::array<std::optional<quint32>, 4> masks;
    // An embedded ICC profile (version 5 headers): where it starts, from the start of the
    // information header, and its size; 0 for none.
    qint64 profile_offset = 0;
    qint64 profile_size = 0;

    bool is_core() const { return header_size == core_header_size; }

    // Whether the rows fit in the file, which has available bytes from the start of the headers
    // on: an uncompressed bitmap needs all its rows after start (where the reader finds them:
    // bmp_rows_at), a compressed one the image size that its header declares.
    bool rows_fit(qint64 start, qint64 available) const;
};

// The headers of the bitmap that the device holds at its position, which stays where it is;
// nothing when the file ends inside them. Throws ImageError for a header that no bitmap has (a
// header size below the smallest kind's, a width or height beyond 32 bits, more than 64 bits a
// pixel, or no pixels at all).
std::optional<BmpHeader> read_bmp_header(QIODevice &device);

#endif // BMP_HEADER_H
