#include "source_image.h"

#include "image_error.h"

#include <utility>

SourceImage::SourceImage(QImage decoded) : pixels(std::move(decoded)) { }

QImage SourceImage::to_rgb(QImage::Format format) const
{
    QImage rgb = pixels.convertToFormat(format);
    if (rgb.isNull())
        throw ImageError(QStringLiteral("Not enough memory to convert the image to RGB"));
    return rgb;
}
