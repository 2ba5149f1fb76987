#include "picture/source_image.h"

#include "picture/image_error.h"

#include <QColorSpace>

#include <algorithm>

namespace {

bool is_opaque(const QImage &argb)
{
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        if (!std::all_of(line, line + argb.width(),
                         [](QRgb pixel) { return qAlpha(pixel) == 0xff; }))
            return false;
    }
    return true;
}

// Transparency is kept where the image has it, so that the preview can show what lies behind
// and the clustering can leave transparent pixels out; not premultiplied, so that every pixel
// keeps its own colour. A picture whose every pixel is opaque is an opaque one, whether or not
// its file had an alpha channel: the same pixels give the same palette.
QImage rgb_of(const QImage &decoded)
{
    if (!decoded.hasAlphaChannel())
        return decoded.convertToFormat(QImage::Format_RGB32);
    QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
    if (is_opaque(argb))
        argb.convertTo(QImage::Format_RGB32);
    return argb;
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
    : rgb_pixels(rgb_of(decoded)), file_size(file_size)
{
    convert_to_srgb(rgb_pixels);
    if (rgb_pixels.isNull())
        throw ImageError(QStringLiteral("Not enough memory to convert the image to RGB"));
}
