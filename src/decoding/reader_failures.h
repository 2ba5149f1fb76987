#ifndef READER_FAILURES_H
#define READER_FAILURES_H

#include <QImage>

// The failures that the readers report alike, each with its one description.

// Beyond the largest camera sensors (about 150 megapixels): a file that declares more is no
// photo, and decoding it could take gigabytes before failing.
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr qint64 max_image_pixels = 256'000'000;
#else
// The fuzzer's time goes to the decoders' logic, not to filling large pictures.
constexpr qint64 max_image_pixels = 250'000;
#endif

// The file holds less than its header promises: it was cut short.
[[noreturn]] void throw_data_ends_too_soon();
[[noreturn]] void throw_out_of_memory();

// Refuses a picture of more than max_image_pixels; what names it in the description ("Image", or
// a part of one).
void check_pixel_count(QSize size, const QString &what = QStringLiteral("Image"));

// Refuses a picture without a pixel, which a header may declare (a width or height of 0), and
// one beyond the pixel cap (check_pixel_count).
void check_picture_size(QSize size);

// A picture of the given size and format, or the out-of-memory failure.
QImage allocated_image(QSize size, QImage::Format format);

#endif // READER_FAILURES_H
