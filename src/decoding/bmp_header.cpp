#include "bmp_header.h"

#include "decoding/image_error.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr quint32 uncompressed = 0;
constexpr quint32 bit_fields = 3;
constexpr quint32 alpha_bit_fields = 6;
// The largest header (version 5), three masks after a first-version header, and a full colour
// table: all that a reader needs before the rows.
constexpr int peeked_size = BmpHeader::file_header_size + 124 + 12 + 4 * 256;
constexpr qint64 max_bits = 64;
constexpr qint64 max_side = 0x7fffffff;

[[noreturn]] void damaged()
{
    throw ImageError(QStringLiteral("The bitmap's header is damaged"));
}

// A little-endian number of 2 or 4 bytes at offset; nothing past the end of the bytes.
std::optional<qint64> number_at(const QByteArray &bytes, int offset, int width)
{
    if (bytes.size() < offset + width)
        return std::nullopt;
    const char *at = bytes.constData() + offset;
    return width == 2 ? qint64(qFromLittleEndian<quint16>(at))
                      : qint64(qFromLittleEndian<quint32>(at));
}

} // namespace

qint64 BmpHeader::rows_at() const
{
    constexpr qint64 info_header_size = 40;
    qint64 headers_end = file_header_size + header_size;
    if (header_size == info_header_size && compression == bit_fields)
        headers_end += 12;
    else if (header_size == info_header_size && compression == alpha_bit_fields)
        headers_end += 16;
    if (bits <= 8) {
        const auto used = is_core() ? std::nullopt : number_at(bytes, file_header_size + 32, 4);
        const qint64 colors = used && *used != 0 ? *used : qint64(1) << bits;
        headers_end += colors * (is_core() ? 3 : 4);
    }
    return std::max(pixel_offset, headers_end);
}

bool BmpHeader::rows_fit(qint64 available) const
{
    const qint64 start = rows_at();
    if (start > available)
        return false;
    const qint64 data_available = available - start;
    const bool raw = compression == uncompressed || compression == bit_fields
            || compression == alpha_bit_fields;
    if (!raw)
        return image_size <= data_available;
    // Compared by division: the product of a forged width and height overflows.
    const qint64 row_size = (qint64(size.width()) * bits + 31) / 32 * 4;
    return size.height() == 0 || row_size <= data_available / size.height();
}

std::optional<BmpHeader> read_bmp_header(QIODevice &device)
{
    BmpHeader header;
    header.bytes = device.peek(peeked_size);
    const QByteArray &bytes = header.bytes;
    constexpr int info = BmpHeader::file_header_size;
    const auto pixel_offset = number_at(bytes, 10, 4);
    const auto header_size = number_at(bytes, info, 4);
    if (!pixel_offset || !header_size || *header_size < BmpHeader::core_header_size)
        return std::nullopt;
    header.pixel_offset = *pixel_offset;
    header.header_size = *header_size;
    const int side = header.is_core() ? 2 : 4;
    const auto width = number_at(bytes, info + 4, side);
    auto height = number_at(bytes, info + 4 + side, side);
    const auto bits = number_at(bytes, info + 6 + 2 * side, 2);
    const auto compression = header.is_core() ? 0 : number_at(bytes, info + 16, 4);
    const auto image_size = header.is_core() ? 0 : number_at(bytes, info + 20, 4);
    if (!width || !height || !bits || !compression || !image_size)
        return std::nullopt;
    header.top_down = !header.is_core() && *height >= 0x80000000LL;
    if (header.top_down)
        height = 0x100000000LL - *height;
    if (*width == 0 || *height == 0 || *width > max_side || *height > max_side || *bits > max_bits)
        damaged();
    header.size = QSize(int(*width), int(*height));
    header.bits = int(*bits);
    header.compression = quint32(*compression);
    header.image_size = *image_size;
    return header;
}
