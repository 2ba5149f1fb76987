#include "crafted_files.h"

#include "fixtures.h"

#include <algorithm>
#include <cstdlib>

namespace fixtures {

namespace {

QByteArray big_endian(quint32 value, int bytes)
{
    QByteArray result;
    for (int i = bytes - 1; i >= 0; --i)
        result += char(value >> (8 * i));
    return result;
}

QByteArray little_endian(quint64 value, int bytes)
{
    QByteArray result;
    for (int i = 0; i < bytes; ++i)
        result += char(value >> (8 * i));
    return result;
}

QByteArray png_chunk(const char *type, const QByteArray &data)
{
    const QByteArray body = type + data;
    return big_endian(quint32(data.size()), 4) + body + big_endian(png_crc(body), 4);
}

constexpr char grey_alpha_type = 4;
constexpr char rgba_type = 6;

// A PNG of 8-bit samples of the colour type, its rows (each after its filter byte) deflated.
QByteArray png_file(QSize size, char color_type, bool interlaced, const QByteArray &rows)
{
    // Bit depth, colour type, deflate, the one filter method, interlace method.
    const QByteArray header = big_endian(quint32(size.width()), 4)
            + big_endian(quint32(size.height()), 4) + '\x08' + color_type + QByteArray(2, '\0')
            + char(interlaced ? 1 : 0);
    return QByteArray("\x89PNG\r\n\x1a\n") + png_chunk("IHDR", header)
            + png_chunk("IDAT", qCompress(rows).mid(4)) // the zlib stream, without Qt's length
            + png_chunk("IEND", {});
}

QByteArray jpeg_segment(quint8 marker, const QByteArray &data)
{
    return QByteArray("\xff", 1) + char(marker) + big_endian(quint32(data.size() + 2), 2) + data;
}

QByteArray riff_chunk(const char *fourcc, const QByteArray &payload)
{
    QByteArray chunk = fourcc + little_endian(quint32(payload.size()), 4) + payload;
    if (payload.size() % 2 != 0)
        chunk += '\0';
    return chunk;
}

// The still WebP that Qt writes (RIFF, size, WEBP and one bitstream chunk) made an extended one:
// a VP8X chunk with the flags first, then the chunks that come before the bitstream, the
// bitstream, and those after it.
QByteArray extended_webp(const QByteArray &file, char flags, const QByteArray &before,
                         const QByteArray &after)
{
    const QImage image = QImage::fromData(file);
    const QByteArray canvas = little_endian(quint32(image.width() - 1), 3)
            + little_endian(quint32(image.height() - 1), 3);
    const QByteArray body = "WEBP"
            + riff_chunk("VP8X", QByteArray(1, flags) + QByteArray(3, '\0') + canvas) + before
            + file.mid(12) + after;
    return "RIFF" + little_endian(quint32(body.size()), 4) + body;
}

// A bitmap of a version 5 header (124 bytes) with the profile embedded after its rows.
QByteArray bitmap_with_profile(QByteArray bitmap, const QByteArray &profile)
{
    constexpr int info_header = 14;
    const auto put = [&](int offset, quint32 value) {
        bitmap.replace(info_header + offset, 4, little_endian(value, 4));
    };
    put(56, 0x4d424544); // 'MBED': embedded
    put(112, quint32(bitmap.size() - info_header)); // from the information header's start
    put(116, quint32(profile.size()));
    return bitmap + profile;
}

// An ICC profile of version 4 for a display of the colour space, with the tags (signature and
// data) in their order, and the PCS Lab.
QByteArray icc_profile(const char *space,
                       const std::vector<std::pair<const char *, QByteArray>> &tags)
{
    constexpr int header_size = 128;
    QByteArray directory = big_endian(quint32(tags.size()), 4);
    QByteArray data;
    const int data_at = header_size + 4 + 12 * int(tags.size());
    for (const auto &[signature, tag] : tags) {
        directory += signature + big_endian(quint32(data_at + data.size()), 4)
                + big_endian(quint32(tag.size()), 4);
        data += tag + QByteArray((4 - tag.size() % 4) % 4, '\0');
    }
    const QByteArray d50 = big_endian(63190, 4) + big_endian(65536, 4) + big_endian(54061, 4);
    QByteArray header = big_endian(quint32(data_at + data.size()), 4) + QByteArray(4, '\0')
            + big_endian(0x04300000, 4) + "mntr" + space + "Lab " + QByteArray(12, '\0') + "acsp"
            + QByteArray(28, '\0') + d50;
    header += QByteArray(header_size - header.size(), '\0');
    return header + directory + data;
}

// Bits of a JPEG's entropy-coded data, most significant first, with a zero stuffed after each
// 0xff byte so that no marker appears by chance.
struct BitStream
{
    QByteArray bytes;
    quint32 byte = 0;
    int count = 0;
};

void put_bits(BitStream &stream, quint32 value, int length)
{
    for (int i = length - 1; i >= 0; --i) {
        stream.byte = (stream.byte << 1) | ((value >> i) & 1u);
        if (++stream.count < 8)
            continue;
        stream.bytes += char(stream.byte);
        if (stream.byte == 0xff)
            stream.bytes += '\0';
        stream.byte = 0;
        stream.count = 0;
    }
}

// A DC difference: its size category with the code that the DC table below gives it (four bits,
// the category itself), then the category's bits of the value; then the end of the block.
void put_flat_block(BitStream &stream, int difference)
{
    int category = 0;
    while ((std::abs(difference) >> category) != 0)
        ++category;
    put_bits(stream, quint32(category), 4);
    if (category > 0)
        put_bits(stream, quint32(difference < 0 ? difference + (1 << category) - 1 : difference),
                 category);
    put_bits(stream, 0, 1); // end of block: the AC table's one code
}

// The LZW codes of a frame with a minimum code size of 7: codes of 8 bits, one byte each, and a
// clear code before the table grows past 8 bits, so that every code is a literal index.
QByteArray gif_image_data(const QImage &frame)
{
    constexpr char clear_code = char(0x80);
    constexpr char end_code = char(0x81);
    constexpr int literals_per_clear = 100;
    QByteArray codes;
    int literals = literals_per_clear;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x, ++literals) {
            if (literals == literals_per_clear) {
                codes += clear_code;
                literals = 0;
            }
            codes += char(frame.pixelIndex(x, y));
        }
    }
    codes += end_code;
    QByteArray data(1, char(7));
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        data += char(block.size()) + block;
    }
    return data + '\0';
}

// The frame's lines in the order an interlaced GIF stores them.
QImage in_interlaced_order(const QImage &frame)
{
    static constexpr int starts[] = { 0, 4, 2, 1 };
    static constexpr int steps[] = { 8, 8, 4, 2 };
    QImage stored = frame;
    int line = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < frame.height(); y += steps[pass], ++line)
            std::copy_n(frame.constScanLine(y), frame.bytesPerLine(), stored.scanLine(line));
    return stored;
}

// One pixel of a bitmap of 16 or more bits, as bitmap() packs it.
quint32 packed_pixel(QRgb color, const BitmapKind &kind)
{
    const quint32 red = quint32(qRed(color));
    const quint32 green = quint32(qGreen(color));
    const quint32 blue = quint32(qBlue(color));
    switch (kind.bits) {
    case 16:
        return kind.bit_fields ? (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3
                               : (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
    case 24:
        return red << 16 | green << 8 | blue;
    default:
        return kind.bit_fields ? quint32(qAlpha(color)) << 24 | blue << 16 | green << 8 | red
                               : red << 16 | green << 8 | blue;
    }
}

// The indices from first on, packed as bitmap rows pack them, padded to a 16-bit word.
QByteArray packed_indices(const uchar *indices, int count, int bits)
{
    QByteArray packed;
    for (int x = 0; x < count; x += 8 / bits)
        packed += char(bits == 8 ? indices[x]
                                 : indices[x] << 4 | (x + 1 < count ? indices[x + 1] : 0));
    return packed.leftJustified((packed.size() + 1) / 2 * 2, '\0');
}

// One row run-length encoded: a run of three or more equal indices as a count and the index
// (both nibbles the same at 4 bits), other stretches of three or more stored as they are, and
// shorter ones as runs of one.
QByteArray run_length_row(const uchar *indices, int width, int bits)
{
    constexpr int longest = 255;
    const auto run_at = [&](int x) {
        int end = x;
        while (end < width && end - x < longest && indices[end] == indices[x])
            ++end;
        return end - x;
    };
    QByteArray row;
    for (int x = 0; x < width;) {
        int stretch = 0;
        while (x + stretch < width && stretch < longest && run_at(x + stretch) < 3)
            ++stretch;
        if (stretch >= 3) {
            row += QByteArray(1, '\0') + char(stretch) + packed_indices(indices + x, stretch, bits);
            x += stretch;
            continue;
        }
        const int run = stretch > 0 ? 1 : run_at(x);
        const uchar index = indices[x];
        row += char(run) + QByteArray(1, char(bits == 8 ? index : index << 4 | index));
        x += run;
    }
    return row + QByteArray("\0\0", 2); // the end of the row
}

// One row of a bitmap, padded to four bytes.
QByteArray bitmap_row(const QImage &image, int y, const BitmapKind &kind)
{
    if (kind.run_length)
        return run_length_row(image.constScanLine(y), image.width(), kind.bits);
    QByteArray row;
    if (kind.bits <= 8) {
        const uchar *indices = image.constScanLine(y);
        const int per_byte = 8 / kind.bits;
        row.fill('\0', (image.width() + per_byte - 1) / per_byte);
        for (int x = 0; x < image.width(); ++x)
            row[x / per_byte] =
                    char(row[x / per_byte] | indices[x] << (8 - kind.bits * (x % per_byte + 1)));
    } else {
        for (int x = 0; x < image.width(); ++x)
            row += little_endian(packed_pixel(image.pixel(x, y), kind), kind.bits / 8);
    }
    return row.leftJustified((row.size() + 3) / 4 * 4, '\0');
}

// The masks, and in a later header the colour space and its unused fields.
QByteArray bitmap_header_tail(const BitmapKind &kind)
{
    constexpr int info_header_size = 40;
    QByteArray tail;
    if (kind.bit_fields && kind.masks != std::array<quint32, 4>{}) {
        tail = little_endian(kind.masks[0], 4) + little_endian(kind.masks[1], 4)
                + little_endian(kind.masks[2], 4);
        if (kind.header_size == info_header_size && kind.masks[3] != 0)
            return tail + little_endian(kind.masks[3], 4); // alpha bit fields
    } else if (kind.bit_fields) {
        const bool five_six_five = kind.bits == 16;
        tail = little_endian(five_six_five ? 0xf800 : 0x0000ff, 4)
                + little_endian(five_six_five ? 0x07e0 : 0x00ff00, 4)
                + little_endian(five_six_five ? 0x001f : 0xff0000, 4);
    }
    if (kind.header_size > info_header_size && kind.header_size < 108) {
        // Adobe's versions: the masks inside the header, alpha's in the longer one.
        tail = (tail + little_endian(kind.masks[3], 4)).leftJustified(kind.header_size - 40, '\0');
        return tail.left(kind.header_size - info_header_size);
    }
    if (kind.header_size > info_header_size) {
        tail = tail.leftJustified(12, '\0');
        const bool alpha = kind.bit_fields && kind.bits == 32;
        const quint32 alpha_mask = kind.masks != std::array<quint32, 4>{} ? kind.masks[3]
                : alpha                                                   ? 0xff000000
                                                                          : 0;
        tail += little_endian(alpha_mask, 4) + "BGRs";
        tail = tail.leftJustified(kind.header_size - info_header_size, '\0');
    }
    return tail;
}

quint32 compression_of(const BitmapKind &kind)
{
    if (kind.run_length)
        return kind.bits == 8 ? 1 : 2;
    if (kind.bit_fields && kind.header_size == 40 && kind.masks[3] != 0)
        return 6; // bit fields with alpha after the first version's header
    return kind.bit_fields ? 3 : 0;
}

} // namespace

QByteArray bitmap(const QImage &image, BitmapKind kind)
{
    const QImage source = kind.bits <= 8 ? image : image.convertToFormat(QImage::Format_ARGB32);
    QByteArray rows;
    for (int i = 0; i < source.height(); ++i)
        rows += bitmap_row(source, kind.top_down ? i : source.height() - 1 - i, kind);
    if (kind.run_length)
        rows += QByteArray("\0\1", 2); // the end of the bitmap
    return bitmap_file(source.size(), kind, source.colorTable(), rows);
}

QByteArray bitmap_file(QSize size, const BitmapKind &kind, const QList<QRgb> &colors,
                       const QByteArray &rows)
{
    QByteArray table;
    for (const QRgb color : colors)
        table += little_endian(color & RGB_MASK, 4); // blue, green, red, nothing
    const int height = kind.top_down ? -size.height() : size.height();
    const QByteArray header = little_endian(kind.header_size, 4)
            + little_endian(quint32(size.width()), 4) + little_endian(quint32(height), 4)
            + little_endian(1, 2) + little_endian(quint32(kind.bits), 2)
            + little_endian(compression_of(kind), 4) + little_endian(quint32(rows.size()), 4)
            + little_endian(2835, 4) + little_endian(2835, 4)
            + little_endian(quint32(colors.size()), 4) + little_endian(0, 4)
            + bitmap_header_tail(kind);
    const int pixels_at = 14 + int(header.size() + table.size());
    return "BM" + little_endian(quint32(pixels_at + rows.size()), 4) + little_endian(0, 4)
            + little_endian(quint32(pixels_at), 4) + header + table + rows;
}

QByteArray bitmap_of_pixels(const BitmapKind &kind, const std::vector<quint32> &pixels)
{
    QByteArray row;
    for (const quint32 pixel : pixels)
        row += little_endian(pixel, kind.bits / 8);
    row = row.leftJustified((row.size() + 3) / 4 * 4, '\0');
    return bitmap_file(QSize(int(pixels.size()), 1), kind, {}, row);
}

QByteArray core_bitmap(const QImage &image, int bits)
{
    const QImage source = bits <= 8 ? image : image.convertToFormat(QImage::Format_ARGB32);
    const BitmapKind kind{ .bits = bits };
    QByteArray rows;
    for (int i = 0; i < source.height(); ++i)
        rows += bitmap_row(source, source.height() - 1 - i, kind);
    QByteArray table;
    for (const QRgb color : source.colorTable())
        table += little_endian(color & RGB_MASK, 3); // blue, green, red
    constexpr int core_header_size = 12;
    const QByteArray header = little_endian(core_header_size, 4)
            + little_endian(quint32(source.width()), 2) + little_endian(quint32(source.height()), 2)
            + little_endian(1, 2) + little_endian(quint32(bits), 2);
    const int pixels_at = 14 + int(header.size() + table.size());
    return "BM" + little_endian(quint32(pixels_at + rows.size()), 4) + little_endian(0, 4)
            + little_endian(quint32(pixels_at), 4) + header + table + rows;
}

QByteArray with_orientation(const QByteArray &file, int orientation)
{
    const QByteArray tiff = QByteArray("MM\0\x2a", 4)
            + big_endian(8, 4) // big-endian, directory at 8
            + big_endian(1, 2) // one entry
            + big_endian(0x0112, 2) + big_endian(3, 2) + big_endian(1, 4) // Orientation: one SHORT
            + big_endian(quint32(orientation), 2) + big_endian(0, 2) // the value, left-aligned
            + big_endian(0, 4); // no further directory
    if (file.startsWith("\x89PNG")) {
        constexpr int header_end = 8 + 8 + 13 + 4; // signature, IHDR's length, type, data, CRC
        return file.left(header_end) + png_chunk("eXIf", tiff) + file.mid(header_end);
    }
    if (file.startsWith("RIFF")) {
        constexpr char exif_flag = 0x08;
        return extended_webp(file, exif_flag, {}, riff_chunk("EXIF", tiff));
    }
    return with_jpeg_segment(file, 0xe1, QByteArray("Exif\0\0", 6) + tiff);
}

QByteArray with_jpeg_segment(const QByteArray &jpeg, quint8 marker, const QByteArray &data)
{
    return jpeg.left(2) + jpeg_segment(marker, data) + jpeg.mid(2);
}

QByteArray with_icc_profile(const QByteArray &file, const QByteArray &profile)
{
    if (file.startsWith("\xff\xd8")) {
        constexpr qsizetype piece_size = 65519; // a segment's largest, less its name and numbers
        const qsizetype count = (profile.size() + piece_size - 1) / piece_size;
        QByteArray segments;
        for (qsizetype i = 0; i < count; ++i)
            segments += jpeg_segment(0xe2,
                                     QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(count)
                                             + profile.mid(i * piece_size, piece_size));
        return file.left(2) + segments + file.mid(2);
    }
    if (file.startsWith("RIFF")) {
        constexpr char icc_flag = 0x20;
        return extended_webp(file, icc_flag, riff_chunk("ICCP", profile), {});
    }
    if (file.startsWith("BM"))
        return bitmap_with_profile(file, profile);
    const QByteArray &png = file;
    constexpr int header_end = 8 + 8 + 13 + 4; // signature, IHDR's length, type, data, CRC
    // A name, its terminator, deflate, and the zlib stream without Qt's length in front.
    const QByteArray data = QByteArray("profile\0\0", 9) + qCompress(profile).mid(4);
    return png.left(header_end) + png_chunk("iCCP", data) + png.mid(header_end);
}

QByteArray lut_profile_bomb(ProfileBomb kind)
{
    const bool rgb = kind == ProfileBomb::rgb;
    const int inputs = rgb ? 3 : 4;
    constexpr char outputs = 15;
    // lutAtoBType: the inputs, the outputs, and of its parts only a table, at 32: its points a
    // side, then 2 bytes an entry.
    const QByteArray table = QByteArray(inputs, char(rgb ? 255 : 60))
            + QByteArray(16 - inputs, '\0') + '\x02' + QByteArray(3, '\0');
    const QByteArray lut = "mAB " + QByteArray(4, '\0') + char(inputs) + outputs
            + QByteArray(2, '\0') + big_endian(0, 4) + big_endian(0, 4) + big_endian(0, 4)
            + big_endian(32, 4) + big_endian(0, 4) + table;
    QByteArray profile = icc_profile(rgb ? "RGB " : "CMYK", { { "A2B0", lut } });
    // Padded with zeros to 2 KB, which deflate makes a few bytes: libpng 1.6.39 dropped the
    // profile of 196 bytes from an iCCP chunk ("too short"), and LittleCMS never saw it.
    constexpr int padded_size = 2048;
    profile += QByteArray(padded_size - profile.size(), '\0');
    return profile.replace(0, 4, big_endian(padded_size, 4));
}

QByteArray with_compressed_text(const QByteArray &png, int chunks, bool before_pixels)
{
    // Just under libpng's limit for a chunk it inflates (8,000,000 bytes).
    constexpr qsizetype text_size = 7'900'000;
    // A keyword, its terminator, deflate, and the zlib stream without Qt's length in front.
    const QByteArray text = qCompress(QByteArray(text_size, 'a'), 9).mid(4);
    QByteArray texts;
    for (int i = 0; i < chunks; ++i)
        texts += png_chunk("zTXt", "note" + QByteArray::number(i) + QByteArray(2, '\0') + text);
    constexpr int header_end = 8 + 8 + 13 + 4; // signature, IHDR's length, type, data, CRC
    constexpr int end_chunk_size = 12;
    const qsizetype at = before_pixels ? header_end : png.size() - end_chunk_size;
    return png.left(at) + texts + png.mid(at);
}

QByteArray with_color_space(QByteArray profile, quint32 signature)
{
    constexpr int color_space_at = 16;
    return profile.replace(color_space_at, 4, big_endian(signature, 4));
}

QByteArray with_stray_bytes(const QByteArray &jpeg)
{
    const QByteArray comment = jpeg_segment(0xfe, "saved by an editor");
    return jpeg.left(2) + comment + QByteArray("\x00\x12\x34", 3) + jpeg.mid(2);
}

QByteArray grey_alpha_png(const QImage &image)
{
    QByteArray rows;
    for (int y = 0; y < image.height(); ++y) {
        rows += '\0'; // no filter
        for (int x = 0; x < image.width(); ++x)
            rows += char(qRed(image.pixel(x, y))) + QByteArray(1, char(qAlpha(image.pixel(x, y))));
    }
    return png_file(image.size(), grey_alpha_type, false, rows);
}

QByteArray interlaced_png(const QImage &image)
{
    // Adam7: where each pass starts, and how far apart its pixels are.
    static constexpr int start_x[] = { 0, 4, 0, 2, 0, 1, 0 };
    static constexpr int start_y[] = { 0, 0, 4, 0, 2, 0, 1 };
    static constexpr int step_x[] = { 8, 8, 4, 4, 2, 2, 1 };
    static constexpr int step_y[] = { 8, 8, 8, 4, 4, 2, 2 };
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray rows;
    for (int pass = 0; pass < 7; ++pass) {
        if (start_x[pass] >= rgba.width())
            continue; // an empty pass has no rows at all
        for (int y = start_y[pass]; y < rgba.height(); y += step_y[pass]) {
            rows += '\0'; // no filter
            const auto *line = reinterpret_cast<const char *>(rgba.constScanLine(y));
            for (int x = start_x[pass]; x < rgba.width(); x += step_x[pass])
                rows += QByteArray(line + 4 * x, 4);
        }
    }
    return png_file(image.size(), rgba_type, true, rows);
}

QByteArray gif(const std::vector<QImage> &frames, int transparent_index, bool interlaced)
{
    const QImage &first = frames.front();
    int table_bits = 1;
    while ((1 << table_bits) < first.colorCount())
        ++table_bits;
    QByteArray bytes = "GIF89a" + little_endian(quint32(first.width()), 2)
            + little_endian(quint32(first.height()), 2)
            + char(0xf0 | (table_bits - 1)) // global table, 8-bit colour resolution
            + QByteArray(2, '\0'); // background index, aspect ratio
    for (int i = 0; i < (1 << table_bits); ++i) {
        const QRgb color = i < first.colorCount() ? first.color(i) : 0;
        bytes += char(qRed(color)) + QByteArray(1, char(qGreen(color))) + char(qBlue(color));
    }
    const char transparency = transparent_index < 0 ? '\0' : '\1';
    for (const QImage &frame : frames) {
        // Graphic control: frames stay in place, a tenth of a second each.
        bytes += QByteArray("\x21\xf9\x04", 3) + char(0x04 | transparency) + little_endian(10, 2)
                + char(std::max(transparent_index, 0)) + '\0';
        bytes += '\x2c' + little_endian(0, 4) + little_endian(quint32(frame.width()), 2)
                + little_endian(quint32(frame.height()), 2) + (interlaced ? '\x40' : '\0');
        bytes += gif_image_data(interlaced ? in_interlaced_order(frame) : frame);
    }
    return bytes + ';';
}

namespace {

// Where the first frame's image descriptor begins in a GIF that gif() writes.
int descriptor_at(const QByteArray &gif)
{
    constexpr int header_size = 13;
    constexpr int graphic_control_size = 8;
    const int table_size = 3 * (2 << (gif[10] & 0x07));
    return header_size + table_size + graphic_control_size;
}

} // namespace

QByteArray on_larger_screen(QByteArray gif, QSize screen, QPoint offset)
{
    constexpr int screen_at = 6;
    constexpr int background_at = 11;
    const int descriptor = descriptor_at(gif);
    gif.replace(screen_at, 4,
                little_endian(quint32(screen.width()), 2)
                        + little_endian(quint32(screen.height()), 2));
    gif[background_at] = 1;
    gif.replace(descriptor + 1, 4,
                little_endian(quint32(offset.x()), 2) + little_endian(quint32(offset.y()), 2));
    return gif;
}

QByteArray with_frame_size(QByteArray gif, QSize frame)
{
    return gif.replace(descriptor_at(gif) + 5, 4,
                       little_endian(quint32(frame.width()), 2)
                               + little_endian(quint32(frame.height()), 2));
}

QByteArray with_code_size(QByteArray gif, int code_size)
{
    constexpr int descriptor_size = 10; // gif() writes no local colour table
    gif[descriptor_at(gif) + descriptor_size] = char(code_size);
    return gif;
}

QByteArray cmyk_jpeg(const std::vector<std::array<quint8, 4>> &blocks, int blocks_across)
{
    const int width = blocks_across * 8;
    const int height = int(blocks.size()) / blocks_across * 8;
    // Quantisers of 1 and DC coefficients alone: a flat block decodes to its exact value.
    const QByteArray quantisation = QByteArray(1, '\0') + QByteArray(64, '\1');
    QByteArray frame = QByteArray(1, '\x08') + big_endian(quint32(height), 2)
            + big_endian(quint32(width), 2) + '\x04';
    QByteArray scan(1, '\x04');
    for (char component = 1; component <= 4; ++component) {
        frame += component + QByteArray("\x11\0", 2); // no subsampling, quantiser 0
        scan += component + QByteArray(1, '\0'); // DC and AC tables 0
    }
    scan += QByteArray("\0\x3f\0", 3); // the whole spectrum, in one pass
    // DC table: the twelve size categories, each a code of four bits; AC table: one code of one
    // bit, for the end of block.
    QByteArray dc_table = QByteArray(1, '\0') + QByteArray(3, '\0') + '\x0c' + QByteArray(12, '\0');
    for (char category = 0; category < 12; ++category)
        dc_table += category;
    const QByteArray ac_table = QByteArray(1, '\x10') + '\x01' + QByteArray(15, '\0') + '\0';

    BitStream stream;
    std::array<int, 4> previous{};
    for (const auto &block : blocks) {
        for (std::size_t c = 0; c < 4; ++c) {
            const int dc = 8 * (int(block[c]) - 128);
            put_flat_block(stream, dc - previous[c]);
            previous[c] = dc;
        }
    }
    while (stream.count != 0)
        put_bits(stream, 1, 1); // padded with ones
    return QByteArray("\xff\xd8", 2)
            + jpeg_segment(0xee, QByteArray("Adobe\0\x64\0\0\0\0\0", 12)) // transform 0: CMYK
            + jpeg_segment(0xdb, quantisation) + jpeg_segment(0xc0, frame)
            + jpeg_segment(0xc4, dc_table) + jpeg_segment(0xc4, ac_table) + jpeg_segment(0xda, scan)
            + stream.bytes + QByteArray("\xff\xd9", 2);
}

QByteArray animated_webp(const std::vector<QImage> &frames)
{
    const QSize size = frames.front().size();
    const QByteArray canvas = little_endian(quint32(size.width() - 1), 3)
            + little_endian(quint32(size.height() - 1), 3);
    QByteArray body = "WEBP"
            + riff_chunk("VP8X", QByteArray(1, '\x02') + QByteArray(3, '\0') + canvas)
            + riff_chunk("ANIM", little_endian(0xffffffff, 4) + little_endian(0, 2));
    for (const QImage &frame : frames) {
        // Qt writes a still image as RIFF, size, WEBP and one bitstream chunk: that chunk is
        // the frame's data.
        const QByteArray still = encoded(frame, "webp", 100);
        if (still.mid(12, 3) != "VP8")
            qFatal("a still WebP with more than its bitstream");
        body += riff_chunk("ANMF",
                           little_endian(0, 6) + canvas + little_endian(100, 3)
                                   + '\x02' // no blending with the frame before
                                   + still.mid(12));
    }
    return "RIFF" + little_endian(quint32(body.size()), 4) + body;
}

QByteArray with_canvas(QByteArray animated_webp, QSize canvas)
{
    constexpr int canvas_at = 24; // RIFF's header, VP8X's, and VP8X's flags
    return animated_webp.replace(canvas_at, 6,
                                 little_endian(quint32(canvas.width() - 1), 3)
                                         + little_endian(quint32(canvas.height() - 1), 3));
}

} // namespace fixtures
