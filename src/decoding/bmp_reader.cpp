#include "bmp_reader.h"

#include "bmp_header.h"
#include "byte_reader.h"
#include "reader_failures.h"
#include "reduction.h"
#include "row_reducer.h"
#include "run_length_rows.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

constexpr int file_header_size = BmpHeader::file_header_size;
constexpr quint32 info_header_size = 40; // BITMAPINFOHEADER
// OS/2's second version, whose compression 3 is not bit fields.
constexpr quint32 os2_header_size = 64;
constexpr quint32 v4_header_size = 108;
constexpr quint32 v5_header_size = 124;
constexpr quint32 uncompressed = 0;
constexpr quint32 run_length_8 = 1;
constexpr quint32 run_length_4 = 2;
constexpr quint32 bit_fields = 3;
constexpr int max_colors = 256;

// Where a channel sits in a 16- or 32-bit pixel, and what its value is multiplied by to span
// 0-255, as Qt's reader does it: 256 / (the channel's largest value + 1).
struct Channel
{
    quint32 mask = 0;
    int shift = 0;
    int scale = 0;

    quint32 value_in(quint32 pixel) const { return ((pixel & mask) >> shift) * scale; }
};

struct BmpLayout
{
    QSize size;
    int bits = 0;
    bool top_down = false;
    bool run_length = false;
    qint64 pixels_at = 0; // from the start of the file
    std::vector<QRgb> colors; // the colour table, up to 8 bits a pixel
    std::array<Channel, 4> channels; // red, green, blue, alpha, at 16 and 32 bits
    bool has_alpha = false;
};

quint32 number_at(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

bool has_known_header(quint32 header_size)
{
    return header_size == info_header_size || header_size == v4_header_size
            || header_size == v5_header_size;
}

// The colour table follows any of these headers.
bool has_table_after_header(quint32 header_size)
{
    return has_known_header(header_size) || header_size == os2_header_size;
}

// The colour table right after the header: blue, green, red and a byte left unused. Indices
// past its end are black, as in Qt's reader.
std::vector<QRgb> color_table(const QByteArray &bytes, qsizetype start, int count)
{
    if (bytes.size() < start + 4 * qsizetype(count))
        return {};
    std::vector<QRgb> colors(max_colors, qRgb(0, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto *entry = reinterpret_cast<const uchar *>(bytes.constData() + start + 4 * i);
        colors[std::size_t(i)] = qRgb(entry[2], entry[1], entry[0]);
    }
    return colors;
}

// Nothing for a mask whose values would overflow the scale, which Qt's reader refuses.
std::optional<Channel> channel_of(quint32 mask)
{
    Channel channel{ mask, 0, 0 };
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++channel.shift;
    }
    if (mask == 0xffffffffU)
        return std::nullopt;
    channel.scale = int(256 / (mask + 1));
    return channel;
}

bool take_masks(BmpLayout &layout, const std::array<quint32, 4> &masks)
{
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const std::optional<Channel> channel = channel_of(masks[i]);
        if (!channel)
            return false;
        layout.channels[i] = *channel;
    }
    return true;
}

// The colours of a bitmap of up to 8 bits a pixel; false for one this reader leaves to Qt's.
bool read_color_table(BmpLayout &layout, const QByteArray &bytes, quint32 header_size,
                      qint64 &headers_end)
{
    const quint32 used = number_at(bytes, file_header_size + 32);
    const quint32 count = used == 0 ? 1U << layout.bits : used;
    if (!has_table_after_header(header_size) || count > max_colors)
        return false;
    layout.colors = color_table(bytes, file_header_size + header_size, int(count));
    headers_end += 4 * qint64(count);
    return !layout.colors.empty();
}

// How the channels of a 16- or 32-bit bitmap are packed: the header's masks for bit fields
// (after the first version's header, or inside a later one's, with alpha), otherwise 5 bits
// each at 16 bits and a byte each at 32.
bool read_channels(BmpLayout &layout, const QByteArray &bytes, quint32 header_size,
                   quint32 compression, qint64 &headers_end)
{
    if (compression == uncompressed) {
        return layout.bits == 16 ? take_masks(layout, { 0x7c00, 0x03e0, 0x001f, 0 })
                                 : take_masks(layout, { 0xff0000, 0xff00, 0xff, 0 });
    }
    const int masks_at = file_header_size + int(info_header_size);
    // Three masks after a first-version header, four inside a later one.
    const int masks_size = header_size == info_header_size ? 12 : 16;
    if (!has_known_header(header_size) || bytes.size() < masks_at + masks_size)
        return false;
    const quint32 alpha = header_size >= v4_header_size ? number_at(bytes, masks_at + 12) : 0;
    if (header_size == info_header_size)
        headers_end += 12;
    layout.has_alpha = alpha != 0;
    return take_masks(layout,
                      { number_at(bytes, masks_at), number_at(bytes, masks_at + 4),
                        number_at(bytes, masks_at + 8), alpha });
}

// The layout of a bitmap this reader takes, or nothing: uncompressed at any depth, run-length
// encoded at 4 and 8 bits, or bit fields at 16 and 32 bits (not after an OS/2 header), with a
// header of 40, 64, 108 or 124 bytes (16, 24 and 32 bits uncompressed whatever the header). The
// oldest OS/2 bitmaps, of 12-byte headers, are left to Qt's reader.
std::optional<BmpLayout> layout_of(const BmpHeader &header)
{
    const QByteArray &bytes = header.bytes;
    if (bytes.size() < file_header_size + int(info_header_size)
        || header.header_size < info_header_size)
        return std::nullopt;
    const quint32 header_size = quint32(header.header_size);
    const int bits = header.bits;
    const quint32 compression = header.compression;
    BmpLayout layout{
        header.size, bits, header.top_down, false, header.pixel_offset, {}, {}, false
    };
    qint64 headers_end = file_header_size + header_size;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    const bool packed = bits == 16 || bits == 24 || bits == 32;
    bool taken = false;
    layout.run_length = (bits == 8 && compression == run_length_8)
            || (bits == 4 && compression == run_length_4);
    if (indexed && (compression == uncompressed || layout.run_length))
        taken = read_color_table(layout, bytes, header_size, headers_end);
    else if (packed && (compression == uncompressed || (compression == bit_fields && bits != 24)))
        taken = read_channels(layout, bytes, header_size, compression, headers_end);
    if (!taken)
        return std::nullopt;
    // As Qt's reader: an offset into the headers is taken to mean the rows that follow them.
    layout.pixels_at = std::max(layout.pixels_at, headers_end);
    return layout;
}

// A row is converted and reduced this many pixels at a time, so that no row of a wide bitmap is
// ever whole in 32 bits a pixel (a 256-megapixel bitmap may be one row). A multiple of 8, so that
// every slice starts on a whole byte at any depth.
constexpr int slice_pixels = 1 << 16;

// Stored pixels of a bitmap with a colour table, packed from the high bits down.
void convert_indexed_row(const BmpLayout &layout, const uchar *stored, QRgb *row, int width)
{
    const int bits = layout.bits;
    const int per_byte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (int x = 0; x < width; ++x) {
        const int shift = 8 - bits * (x % per_byte + 1);
        row[x] = layout.colors[std::size_t((stored[x / per_byte] >> shift) & mask)];
    }
}

// width stored pixels as QRgb.
void convert_pixels(const BmpLayout &layout, const uchar *stored, QRgb *row, int width)
{
    if (layout.bits <= 8) {
        convert_indexed_row(layout, stored, row, width);
    } else if (layout.bits == 24) {
        for (int x = 0; x < width; ++x, stored += 3)
            row[x] = qRgb(stored[2], stored[1], stored[0]);
    } else {
        const auto &[red, green, blue, alpha] = layout.channels;
        const int step = layout.bits / 8;
        for (int x = 0; x < width; ++x, stored += step) {
            const quint32 pixel = step == 2 ? qFromLittleEndian<quint16>(stored)
                                            : qFromLittleEndian<quint32>(stored);
            row[x] = qRgba(int(red.value_in(pixel)), int(green.value_in(pixel)),
                           int(blue.value_in(pixel)),
                           layout.has_alpha ? int(alpha.value_in(pixel)) : 0xff);
        }
    }
}

// Where the stored row of that number goes in the picture: rows are stored bottom up unless the
// header's height is negative.
int picture_row(const BmpLayout &layout, int stored)
{
    return layout.top_down ? stored : layout.size.height() - 1 - stored;
}

// Stored pixels of row y from column first_x on, a slice at a time into the reducer.
void reduce_stored(const BmpLayout &layout, const uchar *stored, int y, int first_x, int count,
                   std::vector<QRgb> &slice, RowReducer &reducer)
{
    for (int done = 0; done < count; done += slice_pixels) {
        const int pixels = std::min(slice_pixels, count - done);
        convert_pixels(layout, stored + qint64(done) * layout.bits / 8, slice.data(), pixels);
        reducer.add_pixels(picture_row(layout, y), slice.data(), pixels, first_x + done);
    }
}

// The rows of a run-length encoded bitmap, one colour index a byte as they are decoded.
void read_run_length_rows(QIODevice &device, const BmpLayout &layout, RowReducer &reducer)
{
    std::vector<QRgb> slice(static_cast<std::size_t>(slice_pixels));
    read_run_length_rows(device, layout.size, layout.bits, slice_pixels,
                         [&](int y, int first_x, const uchar *indices, int count) {
                             std::transform(indices, indices + count, slice.begin(),
                                            [&](uchar index) { return layout.colors[index]; });
                             reducer.add_pixels(picture_row(layout, y), slice.data(), count,
                                                first_x);
                         });
}

void read_exactly(QIODevice &device, char *data, qint64 size)
{
    if (device.read(data, size) != size)
        throw_data_ends_too_soon();
}

// Rows of up to read_size bytes are read several at a time.
void read_short_rows(QIODevice &device, const BmpLayout &layout, qint64 stride,
                     std::vector<QRgb> &slice, RowReducer &reducer)
{
    const int height = layout.size.height();
    const int rows_per_read = int(std::clamp<qint64>(read_size / stride, 1, height));
    std::vector<char> stored(std::size_t(stride * rows_per_read));
    for (int done = 0; done < height;) {
        const int rows = std::min(rows_per_read, height - done);
        read_exactly(device, stored.data(), stride * rows);
        for (int i = 0; i < rows; ++i, ++done)
            reduce_stored(layout, reinterpret_cast<const uchar *>(stored.data()) + i * stride, done,
                          0, layout.size.width(), slice, reducer);
    }
}

// A longer row is read a slice at a time, then its padding.
void read_long_rows(QIODevice &device, const BmpLayout &layout, qint64 stride,
                    std::vector<QRgb> &slice, RowReducer &reducer)
{
    const int width = layout.size.width();
    const qint64 pixel_bytes = (qint64(width) * layout.bits + 7) / 8;
    std::vector<char> stored(std::size_t(slice_pixels) * 4);
    for (int y = 0; y < layout.size.height(); ++y) {
        for (int x = 0; x < width; x += slice_pixels) {
            const int pixels = std::min(slice_pixels, width - x);
            read_exactly(device, stored.data(), (qint64(pixels) * layout.bits + 7) / 8);
            reduce_stored(layout, reinterpret_cast<const uchar *>(stored.data()), y, x, pixels,
                          slice, reducer);
        }
        read_exactly(device, stored.data(), stride - pixel_bytes);
    }
}

void read_rows(QIODevice &device, const BmpLayout &layout, RowReducer &reducer)
{
    const qint64 stride = (qint64(layout.size.width()) * layout.bits + 31) / 32 * 4;
    std::vector<QRgb> slice(static_cast<std::size_t>(slice_pixels));
    if (stride <= read_size)
        read_short_rows(device, layout, stride, slice, reducer);
    else
        read_long_rows(device, layout, stride, slice, reducer);
}

} // namespace

std::optional<QImage> read_bmp(QIODevice &device, const BmpHeader &header)
{
    const std::optional<BmpLayout> layout = layout_of(header);
    if (!layout)
        return std::nullopt;
    if (!device.seek(device.pos() + layout->pixels_at))
        throw_data_ends_too_soon();
    RowReducer reducer(header.size, reduction_factor(header.size), layout->has_alpha);
    if (layout->run_length)
        read_run_length_rows(device, *layout, reducer);
    else
        read_rows(device, *layout, reducer);
    return reducer.result();
}
