#include "decoding/source_image.h"

#include "decoding/image_error.h"

#include <QColorSpace>

namespace {

// Transparency is kept where the image has it, so that the preview can show what lies behind
// and the clustering can leave transparent pixels out; not premultiplied, so that every pixel
// keeps its own colour.
QImage::Format kept_format(const QImage &decoded)
{
    return decoded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// Codes are pasted into style sheets, which are sRGB: a photo tagged with a wider gamut (Display
// P3, Adobe RGB) would otherwise give duller or shifted colours. An image without a profile
// is taken as sRGB already.
void convert_to_srgb(QImage &pixels)
{
    const QColorSpace srgb(QColorSpace::SRgb);
    if (pixels.colorSpace().isValid() && pixels.colorSpace() != srgb)
        pixels.convertToColorSpace(srgb);
}

} // namespace

SourceImage::SourceImage(const QImage &decoded) : SourceImage(decoded, decoded.size()) { }

SourceImage::SourceImage(const QImage &decoded, QSize file_size)
    : rgb_pixels(decoded.convertToFormat(kept_format(decoded))), file_size(file_size)
{
    convert_to_srgb(rgb_pixels);
    if (rgb_pixels.isNull())
        throw ImageError(QStringLiteral("Not enough memory to convert the image to RGB"));
}
