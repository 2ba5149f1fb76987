#include "image_file.h"

#include "bmp_reader.h"
#include "gif_reader.h"
#include "image_error.h"
#include "image_integrity.h"
#include "orientation.h"
#include "png_reader.h"
#include "reduction.h"
#include "webp_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {

struct Signature
{
    const char *format;
    QByteArrayView magic;
};

// Only the readers of the formats that the tool accepts ever see a file's bytes: the other
// formats that Qt's plugins read would only widen what a crafted file can reach.
constexpr std::array<Signature, 5> signatures{ {
        { "png", "\x89PNG\r\n\x1a\n" },
        { "jpeg", "\xff\xd8\xff" },
        { "gif", "GIF87a" },
        { "gif", "GIF89a" },
        { "bmp", "BM" },
} };

// Beyond the largest camera sensors (about 150 megapixels): a file that declares more is no
// photo, and decoding it could take gigabytes before failing.
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr qint64 max_image_pixels = 256'000'000;
#else
// The fuzzer's time goes to the decoders' logic, not to filling large pictures.
constexpr qint64 max_image_pixels = 250'000;
#endif
// Enough for the largest accepted image in the widest pixel format a reader produces (16-bit
// RGBA); the declared size has been checked before, so this only catches a reader that
// allocates more than the size it declared.
constexpr int allocation_limit_mb = 2048;
// The scales at which Qt's reader has libjpeg decode a JPEG, through its DCT scaling.
constexpr std::array jpeg_scale_denominators{ 8, 4, 2 };

QByteArray format_of(QIODevice &file)
{
    const QByteArray header = file.peek(12);
    for (const Signature &signature : signatures) {
        if (header.startsWith(signature.magic))
            return signature.format;
    }
    // A WebP file is a RIFF container whose form type, after the chunk size, is WEBP.
    if (header.startsWith("RIFF") && header.mid(8) == "WEBP")
        return "webp";
    return {};
}

// The size to decode a JPEG at: libjpeg's DCT scaling gives a half, a quarter or an eighth of
// the size at a fraction of the cost of a full decode; the smallest that keeps enough detail
// wins. Qt's reader picks the scale by dividing the file's size by the size asked for, rounded
// down: asked for the scaled size rounded down, it picks exactly that scale. Asked for the
// size rounded up, it picked the next larger scale and then resampled: twice the time.
QSize jpeg_decoding_size(QSize declared)
{
    const int longer = std::max(declared.width(), declared.height());
    for (const int denominator : jpeg_scale_denominators) {
        if (longer / denominator >= min_decoded_side)
            return { std::max(1, declared.width() / denominator),
                     std::max(1, declared.height() / denominator) };
    }
    return declared;
}

void check_pixel_count(QSize size)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > max_image_pixels)
        throw ImageError(QStringLiteral("Image too large: %1 x %2 pixels, at most %3 megapixels")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(max_image_pixels / 1'000'000));
}

// The size from the header, before a single pixel is decoded. Qt's reader gives a top-down
// bitmap's height as its header stores it, negative, though it reads its rows all the same.
QSize declared_size(QImageReader &reader, const QByteArray &format)
{
    QSize size = reader.size();
    if (format == "bmp" && size.height() < 0 && size.height() > std::numeric_limits<int>::min())
        size.setHeight(-size.height());
    return size;
}

void check_declared_size(QSize declared, const QImageReader &reader)
{
    if (!declared.isValid())
        throw ImageError(reader.errorString());
    check_pixel_count(declared);
}

// Through Qt's reader, which scales a JPEG while decoding it.
SourceImage read_with_qt(QImageReader &reader, const QByteArray &format, QSize declared)
{
    reader.setAllocationLimit(allocation_limit_mb);
    const QSize decoding = format == "jpeg" ? jpeg_decoding_size(declared) : declared;
    if (decoding != declared)
        reader.setScaledSize(decoding);
    const QImage image = reader.read();
    if (image.isNull())
        throw ImageError(reader.errorString());
    return SourceImage(image, upright_size(declared, reader.transformation()));
}

// The other formats through the tool's own readers, which reduce the rows as they come; nothing
// for the kinds of bitmap that are left to Qt's reader.
std::optional<QImage> read_streamed(const QByteArray &format, QIODevice &device, QSize declared)
{
    if (format == "bmp")
        return read_bmp(device, declared);
    if (format == "webp")
        return read_webp(device, declared);
    if (format == "gif")
        return read_gif(device, declared);
    Q_ASSERT(format == "png");
    return read_png(device, declared);
}

} // namespace

SourceImage open_image(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw ImageError(QStringLiteral("File not found"));
    // A directory, pipe or device is no image, and reading one could block or never end.
    if (!info.isFile())
        throw ImageError(QStringLiteral("Not a regular file"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImageError(file.errorString());
    return decode_image(file);
}

SourceImage decode_image(QIODevice &device)
{
    const QByteArray format = format_of(device);
    if (format.isEmpty())
        throw ImageError(QStringLiteral("Unsupported image format"));

    check_integrity(format, device);

    const qint64 start = device.pos();
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    // Turned the way up its orientation tag says; the declared and scaled sizes stay those of
    // the stored pixels.
    reader.setAutoTransform(true);
    const QSize declared = declared_size(reader, format);
    check_declared_size(declared, reader);
    if (format == "jpeg")
        return read_with_qt(reader, format, declared);

    const QImageIOHandler::Transformations transformation = reader.transformation();
    // Qt's reader goes on from the end of the header it has read, if it is to read the pixels.
    const qint64 after_header = device.pos();
    if (!device.seek(start))
        throw ImageError(device.errorString());
    const std::optional<QImage> reduced = read_streamed(format, device, declared);
    if (!reduced) {
        device.seek(after_header);
        return read_with_qt(reader, format, declared);
    }
    return SourceImage(upright_image(*reduced, transformation),
                       upright_size(declared, transformation));
}

SourceImage image_from_pixels(const QImage &pixels)
{
    check_pixel_count(pixels.size());
    return SourceImage(pixels);
}
