#include "bmp_header.h"

#include "picture/image_error.h"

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
constexpr qint64 v5_header_size = 124;
constexpr qint64 color_space_type_at = 56; // in the information header
constexpr qint64 embedded_profile = 0x4d424544; // 'MBED'
constexpr qint64 profile_offset_at = 112;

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

bool BmpHeader::rows_fit(qint64 start, qint64 available) const
{
    if (start > available)
        return false;
    const qint64 data_available = available - start;
    const bool raw = compression == uncompressed || compression == bit_fields
            || compression == alpha_bit_fields;
    if (!raw)
        return image_size <= data_available;
    // Every row whole, but the last one's padding may be missing: some writers leave it out,
    // and every pixel is there. Compared by division: the product of a forged width and height
    // overflows.
    const qint64 last_row = (qint64(size.width()) * bits + 7) / 8;
    const qint64 row_size = (last_row + 3) / 4 * 4;
    if (size.height() == 0 || last_row > data_available)
        return size.height() == 0;
    return size.height() == 1 || row_size <= (data_available - last_row) / (size.height() - 1);
}

std::optional<BmpHeader> read_bmp_header(QIODevice &device)
{
    BmpHeader header;
    header.bytes = device.peek(peeked_size);
    const QByteArray &bytes = header.bytes;
    constexpr int info = BmpHeader::file_header_size;
    const auto pixel_offset = number_at(bytes, 10, 4);
    const auto header_size = number_at(bytes, info, 4);
    if (!pixel_offset || !header_size)
        return std::nullopt;
    // No kind of header is shorter than the oldest OS/2 one: the field itself is damaged.
    if (*header_size < BmpHeader::core_header_size)
        damaged();
    header.pixel_offset = *pixel_offset;
    header.header_size = *header_size;
    const int side = header.is_core() ? 2 : 4;
    const auto width = number_at(bytes, info + 4, side);
    auto height = number_at(bytes, info + 4 + side, side);
    const auto bits = number_at(bytes, info + 6 + 2 * side, 2);
    // Fields past the header's end (OS/2's second version may stop after 16 bytes) are zero.
    const auto field = [&](int offset) -> std::optional<qint64> {
        return header.header_size < offset + 4 ? 0 : number_at(bytes, info + offset, 4);
    };
    const auto compression = field(16);
    const auto image_size = field(20);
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
    if (header.header_size >= v5_header_size
        && number_at(bytes, info + color_space_type_at, 4) == embedded_profile) {
        header.profile_offset = number_at(bytes, info + profile_offset_at, 4).value_or(0);
        header.profile_size = number_at(bytes, info + profile_offset_at + 4, 4).value_or(0);
    }
    return header;
}
