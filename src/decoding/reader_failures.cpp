/*
 * Gives failures that several readers share one wording, thrown as ImageError, so that a check
 * which returns has passed.
 */
#include "reader_failures.h"

#include "picture/image_error.h"

void throw_data_ends_too_soon()
{
    throw ImageError(QStringLiteral("The image data ends too soon: the file is damaged"));
}

void throw_out_of_memory()
{
    throw ImageError(QStringLiteral("Not enough memory to decode the image"));
}

void check_pixel_count(QSize size, const QString &what)
{
    // Widened before multiplying: 65,536 x 65,536 would overflow an int.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > max_image_pixels)
        throw ImageError(QStringLiteral("%1 too large: %2 x %3 pixels, at most %4 megapixels")
                                 .arg(what)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(max_image_pixels / 1'000'000));
}

void check_picture_size(QSize size)
{
    // Tested before the cap, which a side of 0 would pass with its product of 0.
    if (size.isEmpty())
        throw ImageError(
                QStringLiteral("Empty image: %1 x %2 pixels").arg(size.width()).arg(size.height()));
    check_pixel_count(size);
}

QImage allocated_image(QSize size, QImage::Format format)
{
    QImage image(size, format);
    // QImage reports a failed allocation as a null image, not by throwing.
    if (image.isNull())
        throw_out_of_memory();
    return image;
}
