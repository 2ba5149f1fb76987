#include "bmp_reader.h"

#include "image_error.h"
#include "reduction.h"
#include "row_reducer.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

constexpr int file_header_size = 14;
constexpr int info_header_size = 40; // BITMAPINFOHEADER; later versions add fields after it
constexpr int uncompressed = 0;
// Enough rows are read at once to keep the number of reads small, and no more.
constexpr qint64 read_size = 1 << 20;

struct BmpLayout
{
    QSize size;
    int bits = 0;
    qint64 pixels_at = 0; // from the start of the file
    std::vector<QRgb> colors; // the colour table of an 8-bit bitmap
};

quint32 number_at(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

quint16 short_at(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// The colour table right after the 40-byte header: blue, green, red and a byte left unused.
std::vector<QRgb> color_table(const QByteArray &bytes, quint32 used)
{
    constexpr quint32 max_colors = 256;
    const quint32 count = used == 0 ? max_colors : used;
    const qsizetype start = file_header_size + info_header_size;
    if (count > max_colors || bytes.size() < start + 4 * qsizetype(count))
        return {};
    std::vector<QRgb> colors(max_colors, qRgb(0, 0, 0));
    for (quint32 i = 0; i < count; ++i) {
        const auto *entry = reinterpret_cast<const uchar *>(bytes.constData() + start + 4 * i);
        colors[i] = qRgb(entry[2], entry[1], entry[0]);
    }
    return colors;
}

// The layout of a bitmap this reader takes, or nothing. Qt's reader takes 24 and 32 bits
// uncompressed as opaque whatever the header's version, and an 8-bit colour table after the
// first version's header.
std::optional<BmpLayout> layout_of(QIODevice &device, QSize declared)
{
    const QByteArray bytes = device.peek(file_header_size + info_header_size + 4 * 256);
    if (bytes.size() < file_header_size + info_header_size)
        return std::nullopt;
    const quint32 header_size = number_at(bytes, file_header_size);
    const int bits = short_at(bytes, file_header_size + 14);
    const quint32 compression = number_at(bytes, file_header_size + 16);
    if (header_size < info_header_size || compression != uncompressed)
        return std::nullopt;
    BmpLayout layout{ declared, bits, number_at(bytes, 10), {} };
    qint64 headers_end = file_header_size + header_size;
    if (bits == 8) {
        if (header_size != info_header_size)
            return std::nullopt;
        const quint32 used = number_at(bytes, file_header_size + 32);
        layout.colors = color_table(bytes, used);
        if (layout.colors.empty())
            return std::nullopt;
        headers_end += 4 * (used == 0 ? 256 : used);
    } else if (bits != 24 && bits != 32) {
        return std::nullopt;
    }
    // As Qt's reader: an offset into the headers is taken to mean the rows that follow them.
    layout.pixels_at = std::max(layout.pixels_at, headers_end);
    return layout;
}

// One stored row as QRgb, opaque.
void convert_row(const BmpLayout &layout, const uchar *stored, QRgb *row)
{
    const int width = layout.size.width();
    if (layout.bits == 8) {
        for (int x = 0; x < width; ++x)
            row[x] = layout.colors[stored[x]];
        return;
    }
    const int step = layout.bits / 8;
    for (int x = 0; x < width; ++x, stored += step)
        row[x] = qRgb(stored[2], stored[1], stored[0]);
}

void read_rows(QIODevice &device, const BmpLayout &layout, RowReducer &reducer)
{
    const int height = layout.size.height();
    const qint64 stride = (qint64(layout.size.width()) * layout.bits + 31) / 32 * 4;
    const int rows_per_read = int(std::clamp<qint64>(read_size / stride, 1, height));
    std::vector<char> stored(std::size_t(stride * rows_per_read));
    std::vector<QRgb> row(std::size_t(layout.size.width()));
    for (int done = 0; done < height;) {
        const int rows = std::min(rows_per_read, height - done);
        if (device.read(stored.data(), stride * rows) != stride * rows)
            throw ImageError(QStringLiteral("The image data ends too soon: the file is damaged"));
        for (int i = 0; i < rows; ++i, ++done) {
            convert_row(layout, reinterpret_cast<const uchar *>(stored.data()) + i * stride,
                        row.data());
            reducer.add_row(height - 1 - done, row.data()); // stored bottom up
        }
    }
}

} // namespace

std::optional<QImage> read_bmp(QIODevice &device, QSize declared)
{
    const std::optional<BmpLayout> layout = layout_of(device, declared);
    if (!layout)
        return std::nullopt;
    if (!device.seek(device.pos() + layout->pixels_at))
        throw ImageError(QStringLiteral("The image data ends too soon: the file is damaged"));
    RowReducer reducer(declared, reduction_factor(declared), false);
    read_rows(device, *layout, reducer);
    return reducer.result();
}
