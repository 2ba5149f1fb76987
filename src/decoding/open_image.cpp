#include "decoding/open_image.h"

#include "bmp_header.h"
#include "bmp_reader.h"
#include "decoding/file_name_bytes.h"
#include "cmyk_jpeg_reader.h"
#include "color_profiles.h"
#include "picture/image_error.h"
#include "decoding/image_formats.h"
#include "gif_reader.h"
#include "jpeg_markers.h"
#include "jpeg_reader.h"
#include "orientation.h"
#include "png_reader.h"
#include "reader_failures.h"
#include "webp_reader.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>

#include <optional>

#ifdef Q_OS_UNIX
#  include <cerrno>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace {

// The longest signature: a RIFF container's form type ends at byte 12.
constexpr qint64 signature_size = 12;

// Far beyond any real ICC profile (a few hundred kilobytes at most): a bitmap that declares a
// larger one is not believed, and its profile ignored.
constexpr qint64 max_profile_size = 16 << 20;

// A WebP's canvas size is in its first chunk (VP8X for an extended file) or the bitstream's
// header after the chunks before it, which are short in any real file.
constexpr qint64 webp_header_peek = 64 << 10;

// Walks the file's structure from its position, and goes back there; a file cut short is
// refused before its reader fills what is missing with colours that are not in the picture.
template <typename Walk>
void check_complete(QIODevice &device, Walk is_complete)
{
    const qint64 start = device.pos();
    const bool complete = is_complete(device);
    device.seek(start);
    if (!complete)
        throw_data_ends_too_soon();
}

ColorModel model_of_components(int components)
{
    switch (components) {
    case 1:
        return ColorModel::grey;
    case 3:
        return ColorModel::rgb;
    case 4:
        return ColorModel::cmyk;
    default:
        return ColorModel::other;
    }
}

// A JPEG's stored pixels at the decoding size, its ICC profile applied where QColorSpace could
// not read it (by color_profiles). A profile of another model than the stored numbers (a grey
// profile on colours, an RGB one on inks, which QColorSpace would apply as it finds it) is
// ignored.
QImage read_jpeg(JpegReader &reader, QSize decoding, const JpegSegments &segments)
{
    QImage image = reader.read(decoding, segments);
    const ColorModel model = model_of_components(segments.components);
    if (!segments.icc.isEmpty() && profile_color_model(segments.icc) != model)
        image.setColorSpace(QColorSpace::SRgb);
    else if (!segments.icc.isEmpty() && !image.colorSpace().isValid()) {
        image = image.convertToFormat(QImage::Format_RGB32);
        apply_icc_profile(image, segments.icc, model);
    }
    return image;
}

// A CMYK JPEG's inks through its CMYK profile, which Qt's reader neither reads nor can be given:
// it converts the inks by a formula of its own. Null where the file holds no CMYK or LittleCMS
// can't use the profile; the device is then left anywhere.
QImage read_cmyk_through_profile(QIODevice &device, qint64 start, QSize declared,
                                 const QByteArray &icc)
{
    device.seek(start);
    const CmykPixels cmyk = read_cmyk_jpeg(device, jpeg_scale_denominator(declared));
    return cmyk.inks.isNull() ? QImage() : cmyk_to_srgb(cmyk.inks, cmyk.inverted, icc);
}

// libjpeg holds all of a progressive JPEG's coefficients at once, whatever the scale it decodes
// at: 1.5 GB for a colour picture at the pixel cap. Above 96 MB (a colour photo of 32
// megapixels, a CMYK one of 12) it is refused. Cameras write sequential JPEGs, which libjpeg
// decodes row by row; progressive ones are mostly saved for the web, far smaller.
void check_held_whole(const JpegSegments &segments)
{
    constexpr qint64 max_held_by_libjpeg = 96'000'000;
    if (segments.held_whole_bytes > max_held_by_libjpeg)
        throw ImageError(QStringLiteral("Progressive JPEG too large: libjpeg would hold %1 MB of "
                                        "it at once, at most %2 MB")
                                 .arg(segments.held_whole_bytes / 1'000'000)
                                 .arg(max_held_by_libjpeg / 1'000'000));
}

// A JPEG's stored pixels: its inks through its CMYK profile where LittleCMS can use it, else as
// libjpeg decodes them at the decoding size. The device is back at start before the second try.
QImage stored_jpeg(QIODevice &device, qint64 start, JpegReader &reader,
                   const JpegSegments &segments)
{
    const QSize declared = reader.declared_size();
    const QSize decoding = jpeg_decoding_size(declared);
    if (segments.components != 4 || profile_color_model(segments.icc) != ColorModel::cmyk)
        return read_jpeg(reader, decoding, segments);
    const QImage converted = read_cmyk_through_profile(device, start, declared, segments.icc);
    if (!converted.isNull())
        return converted;
    device.seek(start);
    JpegReader again(device);
    return read_jpeg(again, decoding, segments);
}

// A JPEG through libjpeg, at a reduced scale where it is large, turned the way up its
// orientation tag says, while the declared and decoded sizes stay those of the stored pixels.
SourceImage decode_jpeg(QIODevice &device)
{
    check_complete(device, jpeg_is_complete);
    const qint64 start = device.pos();
    const JpegSegments segments = jpeg_segments(device);
    device.seek(start);
    JpegReader reader(device);
    const QSize declared = reader.declared_size();
    check_picture_size(declared);
    check_held_whole(segments);
    const QImageIOHandler::Transformations transformation =
            exif_transformation(segments.exif).value_or(QImageIOHandler::TransformationNone);
    return SourceImage(upright_image(stored_jpeg(device, start, reader, segments), transformation),
                       upright_size(declared, transformation));
}

// A bitmap's header is read once, for the check of its rows, its size and its reader; its
// embedded profile (version 5 headers) applies as a PNG's does.
SourceImage decode_bmp(QIODevice &device)
{
    const std::optional<BmpHeader> header = read_bmp_header(device);
    if (!header || !header->rows_fit(bmp_rows_at(*header), device.size() - device.pos()))
        throw_data_ends_too_soon();
    check_picture_size(header->size);
    const qint64 start = device.pos();
    QImage reduced = read_bmp(device, *header);
    if (header->profile_size > 0 && header->profile_size <= max_profile_size
        && device.seek(start + BmpHeader::file_header_size + header->profile_offset))
        apply_icc_profile(reduced, device.read(header->profile_size), ColorModel::rgb);
    return SourceImage(reduced, header->size);
}

// libwebp reads the canvas size: Qt's reader would allocate an animation's whole canvas to tell
// it, before the cap could refuse it. libwebp decodes from memory: the file's bytes are read as
// far as its RIFF header says the file goes, and no further than a picture of its canvas can
// honestly need: four bytes a pixel, as much as a lossless picture of noise takes, and 16 MB for
// its profile and metadata.
SourceImage decode_webp(QIODevice &device)
{
    const WebpHeader header = read_webp_header(device.peek(webp_header_peek));
    check_picture_size(header.canvas);
    const qint64 most =
            qint64(header.canvas.width()) * header.canvas.height() * 4 + max_profile_size;
    // An animation's frames after the first may take more, and are never decoded.
    if (header.file_size > most && !header.animated)
        throw ImageError(QStringLiteral("WebP file too large for its picture: %1 MB for %2 x %3 "
                                        "pixels, at most %4 MB")
                                 .arg(header.file_size / 1'000'000)
                                 .arg(header.canvas.width())
                                 .arg(header.canvas.height())
                                 .arg(most / 1'000'000));
    const QByteArray file = device.read(std::min(header.file_size, most));
    // Its EXIF chunk turns the picture as a JPEG's tag does.
    const StoredPicture stored = read_webp(file, header.canvas, file.size() < header.file_size);
    const QImageIOHandler::Transformations transformation =
            stored.transformation.value_or(QImageIOHandler::TransformationNone);
    return SourceImage(upright_image(stored.pixels, transformation),
                       upright_size(header.canvas, transformation));
}

// A GIF through the tool's own reader, which reduces the lines as they come, after the walk that
// checks its blocks has sized its canvas.
SourceImage decode_gif(QIODevice &device)
{
    const qint64 start = device.pos();
    const GifLayout layout = gif_layout(device);
    if (!device.seek(start))
        throw ImageError(device.errorString());
    if (!layout.complete)
        throw_data_ends_too_soon();
    check_picture_size(layout.canvas);
    return SourceImage(read_gif(device, layout.canvas), layout.canvas);
}

// A PNG through the tool's own reader, which reduces the rows as they come. The size comes from
// the header chunk itself: Qt's reader, asked for it, read on and kept every text chunk on the way.
SourceImage decode_png(QIODevice &device)
{
    check_complete(device, png_chunks_fit);
    const QSize declared = png_declared_size(device);
    if (!declared.isValid())
        throw ImageError(QStringLiteral("Damaged PNG file: its header can't be read"));
    check_picture_size(declared);
    const StoredPicture stored = read_png(device, declared);
    // A PNG's eXIf chunk turns the picture as a JPEG's tag does; Qt's reader leaves it unread.
    const QImageIOHandler::Transformations transformation =
            stored.transformation.value_or(QImageIOHandler::TransformationNone);
    return SourceImage(upright_image(stored.pixels, transformation),
                       upright_size(declared, transformation));
}

} // namespace

SourceImage open_image(const QString &path)
{
    return open_image_at(bytes_of_text(path));
}

namespace {

// A directory, pipe or device is no image, and reading one could block or never end.
void check_regular_file(const QByteArray &native_path)
{
#ifdef Q_OS_UNIX
    struct stat status = {};
    if (stat(native_path.constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw ImageError(QStringLiteral("File not found"));
        throw ImageError(qt_error_string(errno));
    }
    if (!S_ISREG(status.st_mode))
        throw ImageError(QStringLiteral("Not a regular file"));
#else
    const QFileInfo info(QFile::decodeName(native_path));
    if (!info.exists())
        throw ImageError(QStringLiteral("File not found"));
    if (!info.isFile())
        throw ImageError(QStringLiteral("Not a regular file"));
#endif
}

} // namespace

SourceImage open_image_at(const QByteArray &native_path)
{
    check_regular_file(native_path);
    QFile file;
    open_file_at(file, native_path);
    return decode_image(file);
}

void open_file_at(QFile &file, const QByteArray &native_path, QIODevice::OpenMode extras)
{
#ifdef Q_OS_UNIX
    const int descriptor = open(native_path.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw ImageError(qt_error_string(errno));
    if (!file.open(descriptor, QIODevice::ReadOnly | extras, QFileDevice::AutoCloseHandle)) {
        close(descriptor);
        throw ImageError(file.errorString());
    }
#else
    file.setFileName(QFile::decodeName(native_path));
    if (!file.open(QIODevice::ReadOnly | extras))
        throw ImageError(file.errorString());
#endif
}

SourceImage decode_image(QIODevice &device)
{
    if (!device.isSequential() && device.size() - device.pos() > max_file_bytes)
        throw ImageError(
                QStringLiteral("Input too large: more than %1 MB").arg(max_file_bytes / 1'000'000));
    const ImageFormat *format = format_of(device.peek(signature_size));
    if (!format)
        throw ImageError(QStringLiteral("Unsupported image format"));
    if (format->name == QLatin1StringView("jpeg"))
        return decode_jpeg(device);
    if (format->name == QLatin1StringView("bmp"))
        return decode_bmp(device);
    if (format->name == QLatin1StringView("webp"))
        return decode_webp(device);
    if (format->name == QLatin1StringView("gif"))
        return decode_gif(device);
    return decode_png(device);
}

SourceImage image_from_pixels(const QImage &pixels)
{
    check_pixel_count(pixels.size());
    return SourceImage(pixels);
}
