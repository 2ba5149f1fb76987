#include "jpeg_reader.h"

#include "jpeg_markers.h"
#include "picture/image_error.h"
#include "reader_failures.h"
#include "reduction.h"

#include <QColorSpace>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The scales at which libjpeg decodes a large JPEG, through its DCT scaling.
constexpr std::array jpeg_scale_denominators{ 8, 4, 2 };

// Colours straight into Format_RGB32's bytes, the fourth byte 255.
constexpr J_COLOR_SPACE rgb32_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// What libjpeg decodes a picture of the given colours into, and the picture that holds it.
struct Output
{
    J_COLOR_SPACE space;
    QImage::Format format;
};

Output output_for(const jpeg_decompress_struct &info)
{
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        return { JCS_GRAYSCALE, QImage::Format_Grayscale8 };
    case JCS_YCbCr:
    case JCS_RGB:
        return { rgb32_space, QImage::Format_RGB32 };
    case JCS_CMYK:
    case JCS_YCCK:
        return { JCS_CMYK, QImage::Format_RGB32 };
    default:
        throw ImageError(QStringLiteral("Damaged JPEG file: %1 colour components, where a picture "
                                        "has 1, 3 or 4")
                                 .arg(info.num_components));
    }
}

// Qt's reader, asked for a smaller size, had libjpeg scale by the smallest number of eighths
// that covers it, judged by the side that shrinks the least.
unsigned eighths_covering(QSize declared, QSize size)
{
    const double shrink = std::min(double(declared.width()) / size.width(),
                                   double(declared.height()) / size.height());
    return unsigned(std::clamp(int(std::ceil(8 / shrink)), 1, 8));
}

// Qt's reader turned inks into RGB by a formula that takes them as Adobe's applications store
// them, inverted (255 for no ink), whatever the file says: each of the first three, in its
// place, times the fourth over 255. Four bytes a pixel, C, M, Y and K in the order of memory.
void fold_black_in(QImage &inks)
{
    for (int y = 0; y < inks.height(); ++y) {
        uchar *pixel = inks.scanLine(y);
        for (int x = 0; x < inks.width(); ++x, pixel += 4) {
            const int black = pixel[3];
            const QRgb rgb =
                    qRgb(black * pixel[0] / 255, black * pixel[1] / 255, black * pixel[2] / 255);
            std::memcpy(pixel, &rgb, sizeof rgb);
        }
    }
}

} // namespace

int jpeg_scale_denominator(QSize declared)
{
    const int longer = std::max(declared.width(), declared.height());
    for (const int denominator : jpeg_scale_denominators) {
        if (longer / denominator >= min_decoded_side)
            return denominator;
    }
    return 1;
}

QSize jpeg_decoding_size(QSize declared)
{
    const int denominator = jpeg_scale_denominator(declared);
    return { std::max(1, declared.width() / denominator),
             std::max(1, declared.height() / denominator) };
}

JpegReader::JpegReader(QIODevice &device) : decompressor(device)
{
    try {
        decompressor.read_header();
    } catch (const ImageError &) {
        throw ImageError(QStringLiteral("Damaged JPEG file: its header can't be read"));
    }
}

QSize JpegReader::declared_size() const
{
    return { int(decompressor.info.image_width), int(decompressor.info.image_height) };
}

QImage JpegReader::read(QSize size, const JpegSegments &segments)
{
    QImage pixels = decoded(size);
    if (!segments.icc_in_file_order.isEmpty())
        pixels.setColorSpace(QColorSpace::fromIccProfile(segments.icc_in_file_order));
    return pixels;
}

// libjpeg's decode at the eighths that cover the size, which Qt's smooth scaling takes the rest
// of the way, as Qt's reader did.
QImage JpegReader::decoded(QSize size)
{
    const QSize declared = declared_size();
    const Output output = output_for(decompressor.info);
    if (size == declared)
        decompressor.start(output.space, 1, 1);
    else
        decompressor.start(output.space, eighths_covering(declared, size), 8);
    QImage pixels = allocated_image(decompressor.output_size(), output.format);
    decompressor.read_rows(pixels);
    decompressor.finish();
    if (output.space == JCS_CMYK)
        fold_black_in(pixels);
    if (pixels.size() == size)
        return pixels;
    const QImage scaled = pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        throw_out_of_memory();
    return scaled;
}
