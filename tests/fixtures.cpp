/*
 * Makes pictures in memory, turns them into the bytes of image files, writes them to disk, and
 * computes plain results to compare a reader's output with. encoded() gives a picture's bytes,
 * png_declaring() patches such bytes, and write_file() puts bytes where a test can open them. The
 * pictures depend on their arguments alone, the noise included, so a failing test fails again with
 * the same pixels. A fixture that can't be encoded or written ends the process through qFatal, so
 * callers have no error to check.
 */
#include "fixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace fixtures {

QImage image_of_runs(const std::vector<std::pair<QRgb, int>> &runs, int width,
                     QImage::Format format)
{
    int total = 0;
    for (const auto &run : runs)
        total += run.second;
    // The division rounds down, so the counts must add up to a multiple of width: runs of 8, 7 and
    // 1 at width 4 make 16 / 4 = 4 rows. A remainder would put its pixels below the last row.
    QImage image(width, total / width, format);
    int index = 0;
    for (const auto &[color, count] : runs)
        for (int i = 0; i < count; ++i, ++index)
            image.setPixel(index % width, index / width, color);
    return image;
}

QImage solid_image(QSize size, QRgb color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QImage photo_like_image(QSize size)
{
    // The standard fixes this engine's sequence for a seed, so the pixels are the same on each
    // platform; the remainder below keeps that, where a standard distribution could differ between
    // libraries.
    std::mt19937 engine(7);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(engine() % 24);
            // The remainder keeps each channel in a byte and wraps the brightest edge: at width
            // 60, x = 59 gives 250, and with noise 23 the sum 273 becomes 17.
            image.setPixel(x, y,
                           qRgb((x * 255 / size.width() + noise) % 256,
                                (y * 255 / size.height() + 2 * noise) % 256,
                                ((x + y) * 127 / (size.width() + size.height()) + noise) % 256));
        }
    }
    return image;
}

QImage indexed_in_128_colors(const QImage &image, bool transparent_first)
{
    // 4 x 8 x 4 = 128 entries, black first. Red and blue reach 3 * 85 = 255, green 7 * 36 = 252,
    // so pure white isn't among them.
    QList<QRgb> table;
    for (int r = 0; r < 4; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b)
                table.append(qRgb(r * 85, g * 36, b * 85));
    QImage result = image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
    // Only the table changes: the pixels that were mapped to black keep index 0 and turn
    // transparent.
    if (transparent_first)
        result.setColor(0, 0x00ffffff);
    return result;
}

QByteArray encoded(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        qFatal("cannot encode a fixture as %s", format);
    return bytes;
}

quint32 png_crc(QByteArrayView bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // Without the cast, a byte from 0x80 up would be negative where char is signed, and its
        // sign would flip the upper 24 bits too.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

namespace {

// Overwrites four bytes that must exist already, the highest first: 300 becomes 00 00 01 2c.
void put_big_endian(QByteArray &bytes, qsizetype offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(value >> (24 - 8 * i));
}

} // namespace

QByteArray png_declaring(QSize size)
{
    // A real 1 x 1 PNG whose header (after the 8-byte signature: length, "IHDR", width, height)
    // is rewritten, with its checksum, so that only the declared size is a lie.
    QByteArray png = encoded(solid_image(QSize(1, 1), 0xff808080), "png");
    put_big_endian(png, 16, quint32(size.width()));
    put_big_endian(png, 20, quint32(size.height()));
    // The checksum covers the chunk's type and its 13 bytes of data, 17 bytes from offset 12, and
    // is stored right after them at 29. It has to come after both sizes are in place.
    put_big_endian(png, 29, png_crc(QByteArrayView(png).sliced(12, 17)));
    return png;
}

QByteArray small_gif()
{
    static const unsigned char gif[] = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0xf1, 0x00, 0x00, 0xff,
        0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00,
        0x00, 0x02, 0x06, 0x94, 0x00, 0x86, 0x9a, 0x17, 0x05, 0x00, 0x3b,
    };
    return QByteArray(reinterpret_cast<const char *>(gif), sizeof gif);
}

QString write_file(const QDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure too. The file is closed on return, so its bytes are there
    // for whoever opens the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

// The plain reference: each block of factor x factor pixels (fewer at the edges) averaged,
// premultiplied, one pixel at a time.
QImage box_reduced(const QImage &image, int factor)
{
    if (factor == 1)
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Rounded up, so that a partial block gets a pixel: 10 pixels by 4 give 3 columns, the last
    // one averaging the 2 that are left.
    QImage reduced((image.width() + factor - 1) / factor, (image.height() + factor - 1) / factor,
                   QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < reduced.height(); ++y) {
        for (int x = 0; x < reduced.width(); ++x) {
            const QRect block = QRect(x * factor, y * factor, factor, factor) & source.rect();
            std::array<double, 4> sums{};
            for (int v = block.top(); v <= block.bottom(); ++v)
                for (int u = block.left(); u <= block.right(); ++u) {
                    // For this format pixel() gives the premultiplied values as stored, and
                    // setPixel() below stores them the same way.
                    const QRgb pixel = source.pixel(u, v);
                    sums[0] += qRed(pixel);
                    sums[1] += qGreen(pixel);
                    sums[2] += qBlue(pixel);
                    sums[3] += qAlpha(pixel);
                }
            const auto mean = [&](int i) {
                return int(std::lround(sums[i] / (block.width() * block.height())));
            };
            reduced.setPixel(x, y, qRgba(mean(0), mean(1), mean(2), mean(3)));
        }
    }
    reduced.setColorSpace(image.colorSpace());
    return reduced.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                           : QImage::Format_RGB32);
}

// The largest difference of one channel between two pictures of one size, premultiplied: the
// colour of a pixel counts as much as it shows.
int largest_difference(const QImage &a, const QImage &b, QPoint &where)
{
    // Both pictures must have the same size, as only a's is looked at. For equal pictures the
    // result is 0 and where stays as the caller set it; among equal differences the first in
    // reading order is reported.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = qPremultiply(a.pixel(x, y));
            const QRgb q = qPremultiply(b.pixel(x, y));
            const int difference =
                    std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
            if (difference > largest) {
                largest = difference;
                where = { x, y };
            }
        }
    return largest;
}

} // namespace fixtures
