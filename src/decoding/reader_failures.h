#ifndef READER_FAILURES_H
#define READER_FAILURES_H

#include <QImage>

// The failures that the readers report alike, each with its one description.

// The file holds less than its header promises: it was cut short.
[[noreturn]] void throw_data_ends_too_soon();
[[noreturn]] void throw_out_of_memory();

// A picture of the given size and format, or the out-of-memory failure.
QImage allocated_image(QSize size, QImage::Format format);

#endif // READER_FAILURES_H
