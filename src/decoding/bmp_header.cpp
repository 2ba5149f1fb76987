#include "bmp_header.h"

#include "byte_numbers.h"
#include "picture/image_error.h"

#include <QIODevice>

#include <algorithm>

namespace {

// The largest header (version 5), three masks after a first-version header, and a full colour
// table: all that a reader needs before the rows.
constexpr qint64 peeked_size =
        BmpHeader::file_header_size + qint64(BmpHeader::v5_header_size) + 12 + 4 * 256;
constexpr qint64 max_bits = 64;
constexpr qint64 max_side = 0x7fffffff;
constexpr qint64 colors_used_at = 32; // in the information header, for the headers that hold it
constexpr qint64 color_space_type_at = 56;
constexpr quint32 embedded_profile = 0x4d424544; // 'MBED'
constexpr qint64 profile_offset_at = 112;

[[noreturn]] void damaged()
{
    throw ImageError(QStringLiteral("The bitmap's header is damaged"));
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
    const std::optional<qint64> pixel_offset = number_at(bytes, 10, 4);
    const std::optional<qint64> header_size = number_at(bytes, info, 4);
    if (!pixel_offset || !header_size)
        return std::nullopt;
    // No kind of header is shorter than the oldest OS/2 one: the field itself is damaged.
    if (*header_size < BmpHeader::core_header_size)
        damaged();
    header.pixel_offset = *pixel_offset;
    header.header_size = *header_size;
    const int side = header.is_core() ? 2 : 4;
    const auto width = number_at(bytes, info + 4, side);
    const auto stored_height = number_at(bytes, info + 4 + side, side);
    const auto bits = number_at(bytes, info + 6 + 2 * side, 2);
    // Fields past the header's end (OS/2's second version may stop after 16 bytes) are zero.
    const auto field = [&](qint64 offset) -> std::optional<quint32> {
        return header.header_size < offset + 4 ? 0 : number_at(bytes, info + offset, 4);
    };
    const auto compression = field(16);
    const auto image_size = field(20);
    if (!width || !stored_height || !bits || !compression || !image_size)
        return std::nullopt;
    header.top_down = !header.is_core() && *stored_height >= 0x80000000U;
    const qint64 height = header.top_down ? 0x100000000LL - *stored_height : *stored_height;
    if (*width == 0 || height == 0 || *width > max_side || height > max_side || *bits > max_bits)
        damaged();
    header.size = QSize(int(*width), int(height));
    header.bits = int(*bits);
    header.compression = quint32(*compression);
    header.image_size = *image_size;
    header.colors_used = field(colors_used_at);
    for (std::size_t i = 0; i < header.masks.size(); ++i)
        header.masks[i] = number_at(bytes, info + BmpHeader::info_header_size + 4 * qint64(i), 4);
    if (header.header_size >= BmpHeader::v5_header_size
        && number_at(bytes, info + color_space_type_at, 4) == embedded_profile) {
        header.profile_offset = number_at(bytes, info + profile_offset_at, 4).value_or(0);
        header.profile_size = number_at(bytes, info + profile_offset_at + 4, 4).value_or(0);
    }
    return header;
}
