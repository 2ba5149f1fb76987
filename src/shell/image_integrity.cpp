#include "image_integrity.h"

#include "image_error.h"
#include "reader_failures.h"

#include <QByteArray>
#include <QIODevice>

#include <cstring>

namespace {

// Reads a file byte by byte through a buffer, and skips forward without reading.
class ByteStream
{
public:
    explicit ByteStream(QIODevice &device) : device(device) { }

    // The next byte, or -1 at the end of the file.
    int next()
    {
        if (position == buffer.size() && !refill())
            return -1;
        return quint8(buffer[position++]);
    }

    // Skips to the next occurrence of byte, which is then the next to read; false at the end.
    bool find(char byte)
    {
        for (;;) {
            const char *begin = buffer.constData() + position;
            const void *found = std::memchr(begin, byte, std::size_t(buffer.size() - position));
            if (found) {
                position = static_cast<const char *>(found) - buffer.constData();
                return true;
            }
            if (!refill())
                return false;
        }
    }

    // Skips count bytes; false when the file ends before.
    bool skip(qint64 count)
    {
        const qint64 buffered = buffer.size() - position;
        if (count <= buffered) {
            position += count;
            return true;
        }
        const qint64 target = device.pos() + count - buffered;
        buffer.clear();
        position = 0;
        return target <= device.size() && device.seek(target);
    }

    // A big-endian or little-endian number of the given width; -1 at the end of the file.
    qint64 number(int bytes, bool big_endian)
    {
        qint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int byte = next();
            if (byte < 0)
                return -1;
            value = big_endian ? (value << 8) | byte : value | (qint64(byte) << (8 * i));
        }
        return value;
    }

private:
    bool refill()
    {
        buffer = device.read(buffer_size);
        position = 0;
        return !buffer.isEmpty();
    }

    static constexpr qint64 buffer_size = 64 * 1024;
    QIODevice &device;
    QByteArray buffer;
    qsizetype position = 0;
};

constexpr int jpeg_soi = 0xd8;
constexpr int jpeg_eoi = 0xd9;
constexpr int jpeg_sos = 0xda;

bool is_standalone_jpeg_marker(int marker)
{
    return (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01; // restart markers, TEM
}

// Skips entropy-coded data up to the next marker, which it returns; -1 at the end of the file.
int marker_after_scan(ByteStream &stream)
{
    while (stream.find('\xff')) {
        stream.next();
        int marker = stream.next();
        while (marker == 0xff)
            marker = stream.next();
        if (marker != 0 && !is_standalone_jpeg_marker(marker))
            return marker; // 0xff 0x00 is a stuffed data byte, restarts belong to the scan
    }
    return -1;
}

// Walks the markers from SOI to EOI: every segment whole, every scan followed by a marker.
bool jpeg_is_complete(ByteStream &stream)
{
    if (stream.next() != 0xff || stream.next() != jpeg_soi)
        return false;
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            if (stream.next() != 0xff)
                return false;
            marker = stream.next();
            while (marker == 0xff)
                marker = stream.next();
        }
        if (marker < 0)
            return false;
        if (marker == jpeg_eoi)
            return true;
        const int current = marker;
        marker = -1;
        if (is_standalone_jpeg_marker(current))
            continue;
        const qint64 length = stream.number(2, true);
        if (length < 2 || !stream.skip(length - 2))
            return false;
        if (current == jpeg_sos) {
            marker = marker_after_scan(stream);
            if (marker < 0)
                return false;
        }
    }
}

// Skips data sub-blocks up to their zero terminator.
bool skip_gif_sub_blocks(ByteStream &stream)
{
    for (int size = stream.next(); size != 0; size = stream.next()) {
        if (size < 0 || !stream.skip(size))
            return false;
    }
    return true;
}

bool skip_gif_color_table(ByteStream &stream, int flags)
{
    return !(flags & 0x80) || stream.skip(3 * (2 << (flags & 0x07)));
}

// Walks the blocks up to the end of the first image, the frame that is shown.
bool gif_is_complete(ByteStream &stream)
{
    constexpr int header_size = 6;
    if (!stream.skip(header_size + 4))
        return false;
    const int screen_flags = stream.next();
    if (screen_flags < 0 || !stream.skip(2) || !skip_gif_color_table(stream, screen_flags))
        return false;
    for (;;) {
        const int block = stream.next();
        if (block == 0x21) { // an extension: its label, then sub-blocks
            if (stream.next() < 0 || !skip_gif_sub_blocks(stream))
                return false;
        } else if (block == 0x2c) { // the image: descriptor, colour table, code size, data
            if (!stream.skip(8))
                return false;
            const int image_flags = stream.next();
            return image_flags >= 0 && skip_gif_color_table(stream, image_flags)
                    && stream.next() >= 0 && skip_gif_sub_blocks(stream);
        } else {
            return false; // the trailer before any image, or the end of the file
        }
    }
}

// An uncompressed bitmap holds exactly its rows after the pixel offset; a compressed one holds
// the image size its header declares.
bool bmp_is_complete(ByteStream &stream, qint64 available)
{
    constexpr int uncompressed = 0;
    constexpr int bitfields = 3;
    constexpr int alpha_bitfields = 6;
    if (!stream.skip(10))
        return false;
    const qint64 pixel_offset = stream.number(4, false);
    const qint64 header_size = stream.number(4, false);
    if (pixel_offset < 0 || header_size < 12)
        return false;
    const bool core = header_size == 12; // the old OS/2 header has 16-bit sizes
    const qint64 width = stream.number(core ? 2 : 4, false);
    qint64 height = stream.number(core ? 2 : 4, false);
    if (!core && height >= 0x80000000LL)
        height = 0x100000000LL - height; // negative: rows top down
    const qint64 planes = stream.number(2, false);
    const qint64 bits = stream.number(2, false);
    const qint64 compression = core ? uncompressed : stream.number(4, false);
    const qint64 image_size = core ? 0 : stream.number(4, false);
    if (width < 0 || height < 0 || planes < 0 || bits < 0 || compression < 0 || image_size < 0)
        return false;
    constexpr qint64 max_bits = 64;
    // The reader would refuse it too, but only as an "Unknown error".
    if (width > 0x7fffffffLL || bits > max_bits)
        throw ImageError(QStringLiteral("The bitmap's header is damaged"));
    if (pixel_offset > available)
        return false;
    const qint64 data_available = available - pixel_offset;
    const bool raw = compression == uncompressed || compression == bitfields
            || compression == alpha_bitfields;
    if (!raw)
        return image_size <= data_available;
    // Compared by division: the product of a forged width and height overflows.
    const qint64 row_size = (width * bits + 31) / 32 * 4;
    return height == 0 || row_size <= data_available / height;
}

bool is_complete(const QByteArray &format, QIODevice &file)
{
    ByteStream stream(file);
    if (format == "jpeg")
        return jpeg_is_complete(stream);
    if (format == "gif")
        return gif_is_complete(stream);
    if (format == "bmp")
        return bmp_is_complete(stream, file.size() - file.pos());
    return true;
}

} // namespace

void check_integrity(const QByteArray &format, QIODevice &file)
{
    const qint64 start = file.pos();
    const bool complete = is_complete(format, file);
    file.seek(start);
    if (!complete)
        throw_data_ends_too_soon();
}
