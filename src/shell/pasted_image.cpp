#include "pasted_image.h"

#include "decoding/image_formats.h"
#include "decoding/open_image.h"
#include "picture/image_error.h"

#include <QBuffer>
#include <QMimeData>

namespace {

ImageError no_image()
{
    return ImageError(QStringLiteral("The clipboard holds no image"));
}

SourceImage decoded(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode_image(buffer);
}

} // namespace

SourceImage pasted_image(const QMimeData *copied)
{
    if (!copied)
        throw no_image();
    // Where a program offers an image file's bytes, they go through the file decoder, with every
    // check of a dropped file, and only its readers see them; PNG first, lossless, which
    // screenshot tools and browsers offer.
    for (const ImageFormat &format : image_formats) {
        if (copied->hasFormat(format.mime_type))
            return decoded(copied->data(format.mime_type));
    }
    // An image copied within the program, or one that the platform gives as pixels only.
    const auto pixels = qvariant_cast<QImage>(copied->imageData());
    if (pixels.isNull())
        throw no_image();
    return image_from_pixels(pixels);
}
