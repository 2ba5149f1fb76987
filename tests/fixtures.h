#ifndef FIXTURES_H
#define FIXTURES_H

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <utility>
#include <vector>

class QDir;

namespace fixtures {

// Pixels filled row by row with each colour repeated its count of times.
QImage image_of_runs(const std::vector<std::pair<QRgb, int>> &runs, int width,
                     QImage::Format format = QImage::Format_RGB32);
QImage solid_image(QSize size, QRgb color);
// A smooth gradient with a little deterministic noise: many distinct colours, like a photo.
QImage photo_like_image(QSize size);
// The picture in 128 colours (a grid of levels), the most that the crafted GIFs take; entry 0
// transparent (hidden white) if asked.
QImage indexed_in_128_colors(const QImage &image, bool transparent_first);
// The image encoded in a file format ("png", "jpeg", "bmp", "webp"); 100 makes WebP lossless.
QByteArray encoded(const QImage &image, const char *format, int quality = -1);
// A valid PNG with a 1 x 1 picture whose header declares the given size.
QByteArray png_declaring(QSize size);
// The CRC-32 that guards each PNG chunk.
quint32 png_crc(QByteArrayView bytes);
// A 4 x 4 GIF: eight blue pixels, seven red and one green (Qt writes no GIF).
QByteArray small_gif();
QString write_file(const QDir &dir, const QString &name, const QByteArray &bytes);
// The plain reference of a reduced read: each block of factor x factor pixels (fewer at the
// edges) averaged, premultiplied, one pixel at a time.
QImage box_reduced(const QImage &image, int factor);
// The largest difference of one channel between two pictures of one size, premultiplied, and
// where it is.
int largest_difference(const QImage &a, const QImage &b, QPoint &where);

} // namespace fixtures

#endif // FIXTURES_H
