/*
 * Converts a decoded image to 32-bit RGB without alpha, keeping the file's size beside the pixels.
 */
#include "source_image.h"

#include "image_error.h"

SourceImage::SourceImage(const QImage &decoded) : SourceImage(decoded, decoded.size()) { }

SourceImage::SourceImage(const QImage &decoded, QSize file_size)
    : rgb_pixels(decoded.convertToFormat(QImage::Format_RGB32)), file_size(file_size)
{
    // A null input ends here too.
    if (rgb_pixels.isNull())
        throw ImageError(QStringLiteral("Not enough memory to convert the image to RGB"));
}
