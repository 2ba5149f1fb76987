#ifndef ORIENTATION_H
#define ORIENTATION_H

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <optional>

// A picture as a reader gives it, stored as the file stores it, and the turn that the file's own
// Exif orientation asks for, where the file has one that Qt's reader leaves unread.
struct StoredPicture
{
    QImage pixels;
    std::optional<QImageIOHandler::Transformations> transformation;
};

// The turn that the orientation tag of Exif data asks for: TIFF data from its byte order mark
// on, or after an "Exif" header as in a JPEG; nothing without a valid tag.
std::optional<QImageIOHandler::Transformations> exif_transformation(const QByteArray &exif);

// The size of the upright picture whose stored pixels, of the stored size, are turned by the
// transformation (a camera's orientation tag): a quarter turn swaps width and height.
QSize upright_size(QSize stored, QImageIOHandler::Transformations transformation);

// The stored pixels turned upright, as Qt's readers turn them.
QImage upright_image(const QImage &stored, QImageIOHandler::Transformations transformation);

#endif // ORIENTATION_H
