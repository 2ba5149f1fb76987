#include "bmp_reader.h"

#include "bmp_header.h"
#include "byte_reader.h"
#include "picture/image_error.h"
#include "reader_failures.h"
#include "reduction.h"
#include "row_reducer.h"
#include "run_length_rows.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int file_header_size = BmpHeader::file_header_size;
// OS/2's second version, cut short after its first fields: the rest are taken as zero.
constexpr quint32 os2_short_header_size = 16;
constexpr quint32 info_header_size = BmpHeader::info_header_size;
// Adobe's versions of the first, with the red, green and blue masks inside, and then alpha's.
constexpr quint32 v2_header_size = 52;
constexpr quint32 v3_header_size = 56;
// OS/2's second version, whose compressions 3 and 4 are Huffman coding and 24-bit run lengths.
constexpr quint32 os2_header_size = 64;
constexpr quint32 v4_header_size = 108;
constexpr quint32 v5_header_size = BmpHeader::v5_header_size;
constexpr quint32 uncompressed = BmpHeader::uncompressed;
constexpr quint32 run_length_8 = 1;
constexpr quint32 run_length_4 = 2;
constexpr quint32 bit_fields = BmpHeader::bit_fields;
constexpr quint32 jpeg_inside = 4; // in an OS/2 bitmap, 24-bit run lengths
constexpr quint32 png_inside = 5;
constexpr quint32 alpha_bit_fields = BmpHeader::alpha_bit_fields;
constexpr int max_colors = 256;
constexpr int entry_size = 4; // blue, green, red and a byte left unused
constexpr int core_entry_size = 3; // the oldest OS/2 bitmaps leave out the unused byte

// Where a channel sits in a 16- or 32-bit pixel, and its values spread over 0-255: each value
// × 255 / the channel's largest value, rounded, so that a channel of any width (1 bit, 5, or 10
// as in 10-10-10-2 bitmaps) reaches full brightness. Channels of up to 16 bits go through a
// table: a division per channel and pixel would slow a large bitmap down several times.
class Channel
{
public:
    Channel() = default;
    explicit Channel(quint32 channel_mask) : mask(channel_mask)
    {
        while (mask >> shift && !(mask >> shift & 1))
            ++shift;
        largest = mask >> shift;
        if (largest > 0 && largest <= max_tabled) {
            levels.resize(std::size_t(largest) + 1);
            for (quint32 value = 0; value <= largest; ++value)
                levels[value] = uchar(scaled(value));
        }
    }

    int value_in(quint32 pixel) const
    {
        const quint32 value = (pixel & mask) >> shift;
        return levels.empty() ? scaled(value) : levels[value];
    }

private:
    static constexpr quint32 max_tabled = 0xffff;

    int scaled(quint32 value) const
    {
        return largest == 0 ? 0 : int((quint64(value) * 255 + largest / 2) / largest);
    }

    quint32 mask = 0;
    int shift = 0;
    quint32 largest = 0;
    std::vector<uchar> levels;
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

bool is_os2(quint32 header_size)
{
    return header_size == os2_short_header_size || header_size == os2_header_size;
}

bool has_known_header(quint32 header_size)
{
    return is_os2(header_size) || header_size == info_header_size || header_size == v2_header_size
            || header_size == v3_header_size || header_size == v4_header_size
            || header_size == v5_header_size;
}

[[noreturn]] void unsupported(const QString &what)
{
    throw ImageError(QStringLiteral("Unsupported bitmap: %1").arg(what));
}

// Why this reader takes no bitmap of such a header, depth and compression.
[[noreturn]] void refuse(quint32 header_size, int bits, quint32 compression)
{
    if (!has_known_header(header_size))
        unsupported(
                QStringLiteral("a header of %1 bytes, which no known kind has").arg(header_size));
    if (is_os2(header_size) && compression == bit_fields)
        unsupported(QStringLiteral("Huffman-coded (OS/2)"));
    if (is_os2(header_size) && compression == jpeg_inside)
        unsupported(QStringLiteral("24-bit run-length encoded (OS/2)"));
    if (compression == jpeg_inside)
        unsupported(QStringLiteral("it holds a JPEG picture"));
    if (compression == png_inside)
        unsupported(QStringLiteral("it holds a PNG picture"));
    unsupported(QStringLiteral("%1 bits a pixel, compression %2").arg(bits).arg(compression));
}

// The colour table right after the header, its entries blue, green and red first. Indices past
// its end are black, as in Qt's reader.
std::vector<QRgb> color_table(const QByteArray &bytes, qsizetype start, int count, int entry)
{
    if (bytes.size() < start + entry * qsizetype(count))
        return {};
    std::vector<QRgb> colors(max_colors, qRgb(0, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto *entry_at =
                reinterpret_cast<const uchar *>(bytes.constData() + start + entry * i);
        colors[std::size_t(i)] = qRgb(entry_at[2], entry_at[1], entry_at[0]);
    }
    return colors;
}

void take_masks(BmpLayout &layout, const std::array<quint32, 4> &masks)
{
    for (std::size_t i = 0; i < masks.size(); ++i)
        layout.channels[i] = Channel(masks[i]);
}

// The colours of a bitmap of up to 8 bits a pixel; false when the file ends inside them. A table
// longer than the indices reach is read as far as they reach, the rows taken after all of it.
bool read_color_table(BmpLayout &layout, const BmpHeader &header, qint64 &headers_end)
{
    if (!header.colors_used)
        return false;
    const quint32 used = *header.colors_used;
    const qint64 count = used == 0 ? qint64(1) << layout.bits : qint64(used);
    layout.colors = color_table(header.bytes, file_header_size + header.header_size,
                                int(std::min<qint64>(count, max_colors)), entry_size);
    headers_end += entry_size * count;
    return !layout.colors.empty();
}

// The colours of one of the oldest OS/2 bitmaps, whose header has no count: the table fills
// the room before the pixel offset, one entry an index at most (or all of them where the offset
// leaves no room, as Qt's reader takes it).
bool read_core_color_table(BmpLayout &layout, const QByteArray &bytes, qint64 &headers_end)
{
    const qint64 full = qint64(1) << layout.bits;
    const qint64 room = (layout.pixels_at - headers_end) / core_entry_size;
    const qint64 count = room > 0 ? std::min(full, room) : full;
    layout.colors = color_table(bytes, headers_end, int(count), core_entry_size);
    headers_end += core_entry_size * count;
    return !layout.colors.empty();
}

// How the channels of a 16- or 32-bit bitmap are packed: the header's masks for bit fields
// (after the first version's header, three or with alpha four, or inside a later one's, with
// alpha from the third version on), otherwise 5 bits each at 16 bits and a byte each at 32;
// false when the file ends inside the masks.
bool read_channels(BmpLayout &layout, const BmpHeader &header, qint64 &headers_end)
{
    const quint32 header_size = quint32(header.header_size);
    const quint32 compression = header.compression;
    if (compression == uncompressed) {
        take_masks(layout,
                   layout.bits == 16 ? std::array<quint32, 4>{ 0x7c00, 0x03e0, 0x001f, 0 }
                                     : std::array<quint32, 4>{ 0xff0000, 0xff00, 0xff, 0 });
        return true;
    }
    const bool with_alpha = header_size >= v3_header_size
            || (header_size == info_header_size && compression == alpha_bit_fields);
    // Three masks after a first-version header, four with alpha or inside a later one.
    const int masks_read = header_size == info_header_size && !with_alpha ? 3 : 4;
    const auto &masks = header.masks;
    if (!std::all_of(masks.begin(), masks.begin() + masks_read,
                     [](const std::optional<quint32> &mask) { return mask.has_value(); }))
        return false;
    const quint32 alpha = with_alpha ? *masks[3] : 0;
    if (header_size == info_header_size)
        headers_end += with_alpha ? 16 : 12;
    layout.has_alpha = alpha != 0;
    take_masks(layout, { *masks[0], *masks[1], *masks[2], alpha });
    return true;
}

// The layout of a bitmap: uncompressed at 1, 2, 4, 8, 16, 24 or 32 bits a pixel, run-length
// encoded at 4 and 8 bits, or bit fields at 16 and 32 bits (not after an OS/2 header), with a
// header of 12 (the oldest OS/2 bitmaps, always uncompressed), 16, 40, 52, 56, 64, 108 or 124
// bytes. Throws ImageError for any other kind, saying which it is, or when the file ends inside
// its colour table or masks.
BmpLayout layout_of(const BmpHeader &header)
{
    const quint32 header_size = quint32(header.header_size);
    const int bits = header.bits;
    const quint32 compression = header.compression;
    BmpLayout layout{
        header.size, bits, header.top_down, false, header.pixel_offset, {}, {}, false
    };
    qint64 headers_end = file_header_size + header_size;
    const bool indexed = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    const bool packed = bits == 16 || bits == 24 || bits == 32;
    const bool masked = (compression == bit_fields && !is_os2(header_size))
            || (compression == alpha_bit_fields && header_size == info_header_size);
    layout.run_length = (bits == 8 && compression == run_length_8)
            || (bits == 4 && compression == run_length_4);
    bool whole = false;
    if (!header.is_core() && !has_known_header(header_size))
        refuse(header_size, bits, compression);
    if (indexed && header.is_core())
        whole = read_core_color_table(layout, header.bytes, headers_end);
    else if (indexed && (compression == uncompressed || layout.run_length))
        whole = read_color_table(layout, header, headers_end);
    else if (packed && (compression == uncompressed || (masked && bits != 24)))
        whole = read_channels(layout, header, headers_end);
    else
        refuse(header_size, bits, compression);
    if (!whole)
        throw_data_ends_too_soon();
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
            row[x] = qRgba(red.value_in(pixel), green.value_in(pixel), blue.value_in(pixel),
                           layout.has_alpha ? alpha.value_in(pixel) : 0xff);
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

// The bytes that pad a row to a whole number of 32-bit words; the last row's may be missing from
// the file, every pixel being there.
qint64 padding_of(const BmpLayout &layout, qint64 stride)
{
    return stride - (qint64(layout.size.width()) * layout.bits + 7) / 8;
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
        const qint64 needed =
                stride * rows - (done + rows == height ? padding_of(layout, stride) : 0);
        if (device.read(stored.data(), stride * rows) < needed)
            throw_data_ends_too_soon();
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
    std::vector<char> stored(std::size_t(slice_pixels) * 4);
    for (int y = 0; y < layout.size.height(); ++y) {
        for (int x = 0; x < width; x += slice_pixels) {
            const int pixels = std::min(slice_pixels, width - x);
            read_exactly(device, stored.data(), (qint64(pixels) * layout.bits + 7) / 8);
            reduce_stored(layout, reinterpret_cast<const uchar *>(stored.data()), y, x, pixels,
                          slice, reducer);
        }
        if (y + 1 < layout.size.height())
            read_exactly(device, stored.data(), padding_of(layout, stride));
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

qint64 bmp_rows_at(const BmpHeader &header)
{
    return layout_of(header).pixels_at;
}

QImage read_bmp(QIODevice &device, const BmpHeader &header)
{
    const BmpLayout layout = layout_of(header);
    if (!device.seek(device.pos() + layout.pixels_at))
        throw_data_ends_too_soon();
    RowReducer reducer(header.size, reduction_factor(header.size), layout.has_alpha);
    if (layout.run_length)
        read_run_length_rows(device, layout, reducer);
    else
        read_rows(device, layout, reducer);
    return reducer.result();
}
