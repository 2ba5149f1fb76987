#include "reader_failures.h"

#include "decoding/image_error.h"

void throw_data_ends_too_soon()
{
    throw ImageError(QStringLiteral("The image data ends too soon: the file is damaged"));
}

void throw_out_of_memory()
{
    throw ImageError(QStringLiteral("Not enough memory to decode the image"));
}

QImage allocated_image(QSize size, QImage::Format format)
{
    QImage image(size, format);
    if (image.isNull())
        throw_out_of_memory();
    return image;
}
